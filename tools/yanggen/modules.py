"""The set of loaded modules and the lookup of names across them.

A module and its submodules form one unit: their top-level typedefs,
groupings and identities are visible to each other. Prefixes are resolved
per file, since every submodule carries its own imports.
"""

import os

import yangparser


class ResolveError(Exception):
    pass


class Module:
    """One module or submodule file."""

    def __init__(self, stmt, filename):
        self.stmt = stmt
        self.filename = filename
        self.name = stmt.arg
        self.is_submodule = stmt.keyword == "submodule"
        if self.is_submodule:
            belongs = stmt.find("belongs-to")
            self.main = belongs.arg
            self.prefix = belongs.arg_of("prefix")
        else:
            self.main = self.name
            self.prefix = stmt.arg_of("prefix")
        # prefix -> name of the imported module; the own prefix names the unit.
        self.imports = {self.prefix: self.main}
        for imp in stmt.find_all("import"):
            self.imports[imp.arg_of("prefix")] = imp.arg
        self.includes = [inc.arg for inc in stmt.find_all("include")]


def split_name(qname):
    """("prefix" or None, "name") of a possibly prefixed name."""
    if ":" in qname:
        prefix, name = qname.split(":", 1)
        return prefix, name
    return None, qname


class ModuleSet:
    """Loads modules by name below a directory, with their imports and includes."""

    def __init__(self, yang_dir):
        self.files = {}
        for root, _, names in sorted(os.walk(yang_dir)):
            for filename in sorted(names):
                if filename.endswith(".yang"):
                    name = filename[:-len(".yang")].split("@", 1)[0]
                    self.files.setdefault(name, os.path.join(root, filename))
        self.by_name = {}   # file name -> Module
        self.units = {}     # main module name -> [Module, submodules...]
        self._identities = None
        self._children = None

    def load(self, name):
        """Loads module `name` and, transitively, what it imports and includes."""
        if name in self.by_name:
            return self.by_name[name]
        path = self.files.get(name)
        if path is None:
            raise ResolveError("module %s not found" % name)
        with open(path, encoding="utf-8") as f:
            stmt = yangparser.parse(f.read(), path)
        module = Module(stmt, path)
        self.by_name[name] = module
        _mark_source(stmt, module)
        self.units.setdefault(module.main, [])
        if module.is_submodule:
            self.units[module.main].append(module)
        else:
            self.units[module.main].insert(0, module)
        for sub in module.includes:
            self.load(sub)
        for imported in sorted(set(module.imports.values()) - {module.main}):
            self.load(imported)
        return module

    def modules(self):
        """Every loaded file, main modules and submodules, in name order."""
        return [self.by_name[name] for name in sorted(self.by_name)]

    def main_module(self, name):
        return self.units[name][0]

    def module_of_prefix(self, stmt, prefix):
        """The main module that `prefix` names in the file holding `stmt`."""
        source = stmt.source
        if prefix is None:
            return source.main
        try:
            return source.imports[prefix]
        except KeyError:
            raise ResolveError("%s:%d: unknown prefix %s" % (source.filename, stmt.line, prefix))

    def lookup(self, keyword, stmt, qname):
        """The typedef or grouping (`keyword`) that `qname` names where `stmt` stands.

        Unprefixed names are searched in the enclosing statements first, then
        at the top of the unit; a prefixed name only at the top of its unit.
        """
        prefix, name = split_name(qname)
        module = self.module_of_prefix(stmt, prefix)
        if module == stmt.source.main:
            scope = stmt.parent
            while scope is not None and scope.parent is not None:
                for sub in scope.subs:
                    if sub.keyword == keyword and sub.arg == name:
                        return sub
                scope = scope.parent
        for unit_file in self.units.get(module, ()):
            for sub in unit_file.stmt.subs:
                if sub.keyword == keyword and sub.arg == name:
                    return sub
        raise ResolveError("%s:%d: %s %s not found" % (
            stmt.source.filename, stmt.line, keyword, qname))

    def identity_key(self, stmt, qname):
        """(defining main module, name) of the identity `qname` names at `stmt`."""
        prefix, name = split_name(qname)
        key = (self.module_of_prefix(stmt, prefix), name)
        if key not in self.identities():
            raise ResolveError("%s:%d: identity %s not found" % (
                stmt.source.filename, stmt.line, qname))
        return key

    def identities(self):
        """(module, name) -> identity statement, over every loaded file."""
        if self._identities is None:
            self._identities = {}
            for module in self.modules():
                for sub in module.stmt.find_all("identity"):
                    self._identities[(module.main, sub.arg)] = sub
        return self._identities

    def derived_identities(self, base):
        """The identities derived from `base`, directly or through others,
        sorted by the bytes of their names."""
        if self._children is None:
            self._children = {}
            for key, stmt in self.identities().items():
                for b in stmt.find_all("base"):
                    self._children.setdefault(self.identity_key(b, b.arg), []).append(key)
        found, pending = set(), [base]
        while pending:
            for child in self._children.get(pending.pop(), ()):
                if child not in found:
                    found.add(child)
                    pending.append(child)
        return sorted(found, key=lambda key: (key[1].encode(), key[0].encode()))


def _mark_source(stmt, module):
    pending = [stmt]
    while pending:
        s = pending.pop()
        s.source = module
        pending.extend(s.subs)
