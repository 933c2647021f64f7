"""Writes the schema document: the tree as one compact JSON text, gzipped.

Members whose value is their zero meaning are left out, and a node's
directory members come last, so a reader knows what a node is before it
meets the node's children. The gzip header is fixed (no name, mtime 0), so
the same tree gives the same bytes.
"""

import gzip
import json

from naming import record_name, schema_path
from resolver import LEAF_KEYWORDS
from yangtypes import DECIMAL64, ENUMERATION, IDENTITYREF

_MAX_ELEMENTS = 2**64 - 1


def _statement(keyword, argument):
    if argument is None:
        return {"Keyword": keyword}
    return {"Keyword": keyword, "HasArgument": True, "Argument": argument}


def _prefix(source):
    return {"Name": source.prefix, "Source": _statement("prefix", source.prefix)}


def _number(value, fraction_digits):
    number = {"Kind": 1, "Value": -value} if value < 0 else {"Value": value}
    if fraction_digits:
        number["FractionDigits"] = fraction_digits
    return number


def _intervals(intervals, fraction_digits):
    return [{"Min": _number(low, fraction_digits), "Max": _number(high, fraction_digits)}
            for low, high in intervals]


class DocumentWriter:
    def __init__(self, modules):
        self.modules = modules

    def type_object(self, t):
        obj = {"Name": t.name, "Kind": t.kind}
        digits = t.fraction_digits if t.kind == DECIMAL64 else 0
        if t.range:
            obj["Range"] = _intervals(t.range, digits)
        if t.length:
            obj["Length"] = _intervals(t.length, 0)
        if digits:
            obj["FractionDigits"] = digits
        if t.units is not None:
            obj["Units"] = t.units
        if t.path is not None:
            obj["Path"] = t.path
        if t.patterns:
            obj["Pattern"] = t.patterns
        if t.posix_patterns:
            obj["POSIXPattern"] = t.posix_patterns
        if t.kind == ENUMERATION:
            obj["Enum"] = {}
        if t.bits:
            obj["Bit"] = [{"Name": name, "Position": position} if position else {"Name": name}
                          for name, position in t.bits]
        if t.kind == IDENTITYREF:
            base = {"Name": t.base[1]}
            values = self.modules.derived_identities(t.base)
            if values:
                base["Values"] = [{"Name": name} for _, name in values]
            obj["IdentityBase"] = base
        if t.members:
            obj["Type"] = [self.type_object(m) for m in t.members]
        if t.default is not None:
            obj["Default"] = t.default
        return obj

    def node_object(self, node):
        obj = {"Name": node.name}
        if node.is_directory():
            obj["Kind"] = 1
        if node.config:
            obj["Config"] = node.config
        if node.mandatory:
            obj["Mandatory"] = node.mandatory
        if node.conditional:
            obj["Conditional"] = True
        if node.default is not None:
            obj["Default"] = node.default
        if node.key:
            obj["Key"] = node.key
        if node.keyword in ("list", "leaf-list"):
            attributes = {"MaxElements": node.max_elements}
            if node.min_elements:
                attributes["MinElements"] = node.min_elements
            if node.ordered_by_user:
                attributes["OrderedBy"] = {"Name": "user", "Source": _statement("ordered-by", "user")}
            obj["ListAttr"] = attributes
        if node.source is not None:
            obj["Prefix"] = _prefix(node.source)
        exts = node.exts()
        if exts:
            obj["Exts"] = [_statement(e.keyword, e.arg) for e in exts]
        if node.keyword in LEAF_KEYWORDS:
            obj["Type"] = self.type_object(node.type)
        else:
            annotation = {"schemapath": schema_path(node), "structname": record_name(node)}
            if node.parent is None:
                annotation["isFakeRoot"] = True
            obj["Annotation"] = annotation
        if node.augmented:
            obj["Augmented"] = [self._augment_object(a) for a in node.augmented]
        if node.children:
            obj["Dir"] = self._dir(node.children)
        return obj

    def _augment_object(self, augment):
        obj = {"Name": augment.stmt.arg, "Kind": 1}
        description = augment.stmt.arg_of("description")
        if description is not None:
            obj["Description"] = description
        obj["Prefix"] = _prefix(augment.stmt.source)
        if augment.nodes:
            obj["Dir"] = self._dir(augment.nodes)
        return obj

    def _dir(self, nodes):
        return {n.name: self.node_object(n) for n in sorted(nodes, key=lambda n: n.name.encode())}

    def document(self, root):
        """The gzip bytes of the document for the tree below `root`."""
        text = json.dumps(self.node_object(root), separators=(",", ":"), ensure_ascii=False)
        return gzip.compress(text.encode("utf-8"), compresslevel=9, mtime=0)
