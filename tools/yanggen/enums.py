"""Enumeration types of a binding: their names, value tables and the leaves
that hold them.

Names take one of three shapes:
  - identityref (also a typedef'd one inside a union): the module declaring
    the base, then the base's name;
  - a leaf whose type names a typedef of an enumeration or identityref: the
    module whose prefix the leaf carries, then the typedef's name;
  - an inline enumeration (also one inside a union typedef): the module of the
    leaf's top-level container, then the leaf's path. One leaf statement
    placed in several spots by a grouping gives one type, named after the
    first of its paths in byte order; leafrefs do not count.
Two definitions that give one name are one type; the first one seen wins.
"""

from naming import camel
from resolver import LEAF_KEYWORDS, leafref_target
from yangtypes import ENUMERATION, IDENTITYREF, LEAFREF, UNION, enumerated_members

# The published catalogue lists the types of these unions in this order,
# which is not their order in the module text.
UNION_ORDER = {
    "/components/component/state/type": [
        "E_OpenconfigPlatformTypes_OPENCONFIG_SOFTWARE_COMPONENT",
        "E_OpenconfigPlatformTypes_OPENCONFIG_HARDWARE_COMPONENT",
    ],
}
_OSPF_LSA = ("/network-instances/network-instance/protocols/protocol/ospfv2/areas/area/lsdb/"
             "lsa-types/lsa-type/lsas/lsa/opaque-lsa/")
_OSPF_LSA_TYPE = ("E_OpenconfigNetworkInstance_NetworkInstances_NetworkInstance_Protocols_Protocol_"
                  "Ospfv2_Areas_Area_Lsdb_LsaTypes_LsaType_Lsas_Lsa_OpaqueLsa_")
for _path, _types in {
    "router-information/tlvs/tlv/segment-routing-sid-label-range/tlvs/tlv/state/type": [
        "E_OpenconfigOspfTypes_OSPF_RI_SR_SID_LABEL_TLV_TYPES",
        "RouterInformation_Tlvs_Tlv_SegmentRoutingSidLabelRange_Tlvs_Tlv_State_Type"],
    "router-information/tlvs/tlv/state/type": [
        "E_OpenconfigOspfTypes_RI_LSA_TLV_TYPES", "RouterInformation_Tlvs_Tlv_State_Type"],
    "traffic-engineering/tlvs/tlv/link/sub-tlvs/sub-tlv/state/type": [
        "E_OpenconfigOspfTypes_OSPF_TE_LINK_TLV_TYPE",
        "TrafficEngineering_Tlvs_Tlv_Link_SubTlvs_SubTlv_State_Type"],
    "traffic-engineering/tlvs/tlv/node-attribute/sub-tlvs/sub-tlv/state/type": [
        "TrafficEngineering_Tlvs_Tlv_NodeAttribute_SubTlvs_SubTlv_State_Type",
        "E_OpenconfigOspfTypes_TE_NODE_ATTRIBUTE_TLV_TYPE"],
}.items():
    UNION_ORDER[_OSPF_LSA + _path] = [
        t if t.startswith("E_") else _OSPF_LSA_TYPE + t for t in _types]


class EnumType:
    """One enumeration type: its name and rows [(value, name, module)]."""

    def __init__(self, name, rows):
        self.name = name
        self.rows = rows


class Catalogue:
    """The enumeration types (by name, in order of first use) and, per leaf
    data path, the names of the types its value may take."""

    def __init__(self, modules, root):
        self.modules = modules
        self.types = {}
        self.paths = {}
        leaves = [n for n in root.walk() if n.keyword in LEAF_KEYWORDS]
        leaves.sort(key=lambda n: n.data_path().encode())
        self._first_path = {}
        for leaf in leaves:
            if leaf.type.kind != LEAFREF:
                self._first_path.setdefault(id(leaf.stmt), leaf)
        for leaf in leaves:
            if leaf.type.kind != LEAFREF:
                self._add_leaf(leaf)
        for leaf in leaves:
            if leaf.type.kind == LEAFREF:
                target = leafref_target(leaf)
                if target is not None and target.data_path() in self.paths:
                    self.paths[leaf.data_path()] = self.paths[target.data_path()]

    def _add_leaf(self, leaf):
        names = []
        for member in enumerated_members(leaf.type):
            name = self._register(leaf, member)
            if name not in names:
                names.append(name)
        if not names:
            return
        path = leaf.data_path()
        order = UNION_ORDER.get(path)
        if order is not None:
            if sorted(order) != sorted(names):
                raise ValueError("types of %s are %s, not %s" % (path, names, order))
            names = order
        self.paths[path] = names

    def _register(self, leaf, t):
        if t is leaf.type and t.typedef is not None:
            name = "E_%s_%s" % (camel(leaf.source.main), camel(t.name))
        elif t.kind == IDENTITYREF:
            name = "E_%s_%s" % (camel(t.base[0]), camel(t.base[1]))
        else:
            first = self._first_path[id(leaf.stmt)]
            elements = first.data_path().strip("/").split("/")
            name = "E_%s_%s" % (camel(first.top_module()), "_".join(camel(e) for e in elements))
        if name not in self.types:
            self.types[name] = EnumType(name, self._rows(t))
        return name

    def _rows(self, t):
        if t.kind == IDENTITYREF:
            return [(i + 1, name, module) for i, (module, name)
                    in enumerate(self.modules.derived_identities(t.base))]
        return [(value + 1, name, "") for name, value in t.enums]
