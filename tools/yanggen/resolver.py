"""Builds the schema tree of a binding from its modules.

Groupings are expanded at every `uses` (with its refines and augments),
module-level augments are applied to the tree, choice and case are
transparent, and every leaf gets its resolved type. Each node remembers the
statement it came from, so a leaf placed by a grouping in several places
still knows its one definition.
"""

from modules import ModuleSet, ResolveError, split_name
from yangtypes import LEAFREF, TypeResolver

DIRECTORY_KEYWORDS = ("container", "list")
LEAF_KEYWORDS = ("leaf", "leaf-list")
_TRANSPARENT = ("choice", "case")


class Node:
    """One schema node of the tree.

    `source` is the module or submodule whose text holds the statement (its
    prefix is the node's "Prefix"); `namespace` is the main module the node
    belongs to (the module of the `uses` or augment that placed it).
    """

    def __init__(self, name, keyword, stmt, namespace):
        self.name = name
        self.keyword = keyword
        self.stmt = stmt
        self.source = stmt.source if stmt is not None else None
        self.namespace = namespace
        self.parent = None
        self.children = []
        self.config = 0
        self.mandatory = 0
        # Under a `when` (its own, or of the `uses` or augment that placed
        # it) or in a case of a choice: whether it may exist depends on other data.
        self.conditional = False
        self.default = None
        self.own_exts = []
        self.refine_exts = []
        self.grouping_exts = []
        self.key = None
        self.min_elements = 0
        self.max_elements = 2**64 - 1
        self.ordered_by_user = False
        self.type = None
        self.augmented = []

    def is_directory(self):
        return self.keyword in DIRECTORY_KEYWORDS or self.keyword == "root"

    def exts(self):
        return self.own_exts + self.refine_exts + self.grouping_exts

    def child(self, name):
        for c in self.children:
            if c.name == name:
                return c
        return None

    def add(self, nodes):
        for node in nodes:
            if self.child(node.name) is not None:
                raise ResolveError("%s:%d: duplicate node %s" % (
                    node.source.filename, node.stmt.line, node.name))
            node.parent = self
            self.children.append(node)

    def data_path(self):
        """The path from the root without module names: "/interfaces/interface"."""
        names = []
        node = self
        while node.parent is not None:
            names.append(node.name)
            node = node.parent
        return "/" + "/".join(reversed(names))

    def top_module(self):
        """The module of the node's top-level container."""
        node = self
        while node.parent.parent is not None:
            node = node.parent
        return node.namespace

    def walk(self):
        """This node and all below it, depth first, children in document order."""
        pending = [self]
        while pending:
            node = pending.pop()
            yield node
            pending.extend(reversed(node.children))


class Augment:
    """An augment applied to a node: its statement and the nodes it added."""

    def __init__(self, stmt, nodes):
        self.stmt = stmt
        self.nodes = nodes


def _ext_statements(stmt):
    return [sub for sub in stmt.subs if sub.is_extension()]


def _conditional(nodes):
    for node in nodes:
        node.conditional = True
    return nodes


def _descendant(nodes, stmt):
    """The node that the relative schema node id of a refine or augment inside
    a `uses` names among the nodes the `uses` placed."""
    node = None
    for step in stmt.arg.strip("/").split("/"):
        name = split_name(step)[1]
        candidates = nodes if node is None else node.children
        node = next((c for c in candidates if c.name == name), None)
        if node is None:
            raise ResolveError("%s:%d: no node %s" % (stmt.source.filename, stmt.line, stmt.arg))
    return node


class Resolver:
    def __init__(self, yang_dir, root_modules):
        self.modules = ModuleSet(yang_dir)
        self.root_modules = root_modules
        for name in root_modules:
            self.modules.load(name)
        self.types = TypeResolver(self.modules)

    def build(self):
        """The root node "device" with the root modules' data below it."""
        root = Node("device", "root", None, None)
        for name in self.root_modules:
            for unit_file in self.modules.units[name]:
                root.add(self._data_nodes(unit_file.stmt, name))
        self._apply_augments(root)
        return root

    def _data_nodes(self, body, namespace):
        nodes = []
        for sub in body.subs:
            if sub.keyword in DIRECTORY_KEYWORDS or sub.keyword in LEAF_KEYWORDS:
                nodes.append(self._node(sub, namespace))
            elif sub.keyword == "uses":
                nodes.extend(self._uses(sub, namespace))
            elif sub.keyword in _TRANSPARENT:
                nodes.extend(_conditional(self._data_nodes(sub, namespace)))
        return nodes

    def _node(self, stmt, namespace):
        node = Node(stmt.arg, stmt.keyword, stmt, namespace)
        node.config = {"true": 1, "false": 2}.get(stmt.arg_of("config"), 0)
        node.mandatory = {"true": 1, "false": 2}.get(stmt.arg_of("mandatory"), 0)
        node.default = stmt.arg_of("default")
        node.conditional = stmt.find("when") is not None
        node.own_exts = _ext_statements(stmt)
        if stmt.keyword in ("list", "leaf-list"):
            node.key = " ".join(stmt.arg_of("key", "").split()) or None
            node.min_elements = int(stmt.arg_of("min-elements", "0"))
            maximum = stmt.arg_of("max-elements", "unbounded")
            if maximum != "unbounded":
                node.max_elements = int(maximum)
            node.ordered_by_user = stmt.arg_of("ordered-by") == "user"
        if stmt.keyword in LEAF_KEYWORDS:
            node.type = self.types.resolve(stmt.find("type"))
        else:
            node.add(self._data_nodes(stmt, namespace))
        return node

    def _uses(self, stmt, namespace):
        grouping = self.modules.lookup("grouping", stmt, stmt.arg)
        nodes = self._data_nodes(grouping, namespace)
        if stmt.find("when") is not None:
            _conditional(nodes)
        # The grouping's own extensions go to the nodes it places directly;
        # groupings used inside it appended theirs first, so the innermost
        # comes first.
        exts = _ext_statements(grouping)
        for node in nodes:
            node.grouping_exts.extend(exts)
        for refine in stmt.find_all("refine"):
            self._refine(_descendant(nodes, refine), refine)
        for augment in stmt.find_all("augment"):
            target = _descendant(nodes, augment)
            added = self._augment_nodes(augment, namespace)
            target.add(added)
            target.augmented.append(Augment(augment, added))
        return nodes

    def _augment_nodes(self, augment, namespace):
        nodes = self._data_nodes(augment, namespace)
        return _conditional(nodes) if augment.find("when") is not None else nodes

    def _refine(self, node, refine):
        for sub in refine.subs:
            if sub.keyword == "default":
                node.default = sub.arg
            elif sub.keyword == "config":
                node.config = 1 if sub.arg == "true" else 2
            elif sub.keyword == "mandatory":
                node.mandatory = 1 if sub.arg == "true" else 2
            elif sub.keyword == "min-elements":
                node.min_elements = int(sub.arg)
            elif sub.keyword == "max-elements":
                node.max_elements = 2**64 - 1 if sub.arg == "unbounded" else int(sub.arg)
            elif sub.is_extension():
                node.refine_exts.append(sub)

    def _apply_augments(self, root):
        # An augment may target what another augment adds: apply in passes
        # until nothing changes. Targets outside the loaded tree stay unused.
        pending = [sub for module in self.modules.modules()
                   for sub in module.stmt.find_all("augment")]
        while pending:
            remaining = []
            for augment in pending:
                target = self._absolute_target(root, augment)
                if target is None:
                    remaining.append(augment)
                    continue
                added = self._augment_nodes(augment, augment.source.main)
                target.add(added)
                target.augmented.append(Augment(augment, added))
            if len(remaining) == len(pending):
                break
            pending = remaining

    def _absolute_target(self, root, augment):
        node = root
        for step in augment.arg.strip("/").split("/"):
            prefix, name = split_name(step)
            module = self.modules.module_of_prefix(augment, prefix)
            node = next((c for c in node.children if c.name == name and c.namespace == module), None)
            if node is None:
                return None
        return node


def leafref_target(node):
    """The leaf a leafref leaf refers to, following chains of leafrefs, or
    None when the path leaves the tree."""
    seen = set()
    while node is not None and node.type.kind == LEAFREF:
        if id(node) in seen:
            return None
        seen.add(id(node))
        node = _follow(node, node.type.path)
    return node


def _follow(node, path):
    steps = _path_steps(path)
    if path.startswith("/"):
        while node.parent is not None:
            node = node.parent
    for step in steps:
        node = node.parent if step == ".." else node.child(step)
        if node is None:
            return None
    return node if node.keyword in LEAF_KEYWORDS else None


def _path_steps(path):
    """The node names of a leafref path, predicates and prefixes removed."""
    plain, depth = [], 0
    for c in path:
        if c == "[":
            depth += 1
        elif c == "]":
            depth -= 1
        elif depth == 0:
            plain.append(c)
    return [split_name(step.strip())[1] for step in "".join(plain).split("/") if step.strip()]
