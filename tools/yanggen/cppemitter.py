"""Writes a binding's C++ source: yang.h and yang.cc.

The header holds the enumeration types with their free functions, the
records (when the binding has them, each deriving yang::BoundRecord for the
operations every record shares) and the package operations; the source holds
the constant tables that start-up turns into the registries, the line that
gives them to yang::BindingPackage, the package operations as one-line calls
of it, and the records' field tables.
"""

import re

from naming import camel, record_name
from resolver import DIRECTORY_KEYWORDS, LEAF_KEYWORDS, leafref_target
from yangtypes import ENUMERATION, IDENTITYREF, LEAFREF, UNION

_SCALAR_TYPES = {
    "int8": "int8_t", "int16": "int16_t", "int32": "int32_t", "int64": "int64_t",
    "uint8": "uint8_t", "uint16": "uint16_t", "uint32": "uint32_t", "uint64": "uint64_t",
    "boolean": "bool", "string": "std::string",
}
_KIND_NAMES = {1: "int8", 2: "int16", 3: "int32", 4: "int64", 5: "uint8", 6: "uint16",
               7: "uint32", 8: "uint64", 11: "boolean", 18: "string"}
_IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class EmitError(Exception):
    pass


def _quote(text):
    """A C++ string literal of `text`."""
    out = []
    for c in text:
        if c in '"\\':
            out.append("\\" + c)
        elif " " <= c <= "~":
            out.append(c)
        else:
            out.extend("\\x%02x" % b for b in c.encode())
            out.append('""')
    return '"' + "".join(out) + '"'


def constant_name(type_name, value_name):
    """The C++ constant of one value: the type name without "E_", "_", the value
    name with hyphens as underscores."""
    return "%s_%s" % (type_name[len("E_"):], value_name.replace("-", "_"))


class _Record:
    """The C++ shape of one directory node."""

    def __init__(self, node, emitter):
        self.node = node
        self.name = record_name(node)
        self.fields = sorted((_Field(child, emitter) for child in node.children),
                             key=lambda f: f.name)
        self.key_field = None
        if node.keyword == "list":
            if not node.key or " " in node.key:
                raise EmitError("%s: records support lists with one key only" % node.data_path())
            self.key_field = next(f for f in self.fields if f.node.name == node.key)


class _Field:
    def __init__(self, node, emitter):
        self.node = node
        self.name = camel(node.name)
        self.module = node.namespace
        if node.keyword == "container":
            self.form = "container"
            self.cpp = "std::unique_ptr<%s>" % record_name(node)
        elif node.keyword == "list":
            key = node.child(node.key) if node.key else None
            if key is None:
                raise EmitError("%s: records support keyed lists only" % node.data_path())
            key_type = emitter.scalar_type(key)
            self.form = "list"
            self.key_type = key_type
            self.key_field_name = camel(key.name)
            self.cpp = "yang::KeyedList<%s, %s>" % (key_type, record_name(node))
        elif node.keyword == "leaf":
            enum_types = emitter.catalogue.paths.get(node.data_path())
            if enum_types:
                if len(enum_types) != 1:
                    raise EmitError("%s: records support one enumeration type per leaf" % node.data_path())
                self.form = "enumeration"
                self.cpp = enum_types[0]
            else:
                self.form = "scalar"
                self.cpp = "std::optional<%s>" % emitter.scalar_type(node)
        else:
            raise EmitError("%s: records do not support %s" % (node.data_path(), node.keyword))


class Emitter:
    def __init__(self, namespace, roots, root, catalogue, records):
        self.namespace = namespace
        self.roots = roots
        self.root = root
        self.catalogue = catalogue
        self.type_names = sorted(catalogue.types, key=lambda n: n.encode())
        self.type_index = {name: i for i, name in enumerate(self.type_names)}
        self.records = self._records() if records else []
        self._check_identifiers()

    # ---- shapes ---------------------------------------------------------

    def _records(self):
        # Children before parents, so every member type is complete where used.
        ordered = []

        def visit(node):
            for child in sorted(node.children, key=lambda c: camel(c.name)):
                if child.keyword in DIRECTORY_KEYWORDS:
                    visit(child)
            ordered.append(_Record(node, self))

        visit(self.root)
        return ordered

    def scalar_type(self, leaf):
        target = leafref_target(leaf) if leaf.type.kind == LEAFREF else leaf
        if target is None:
            raise EmitError("%s: leafref target not found" % leaf.data_path())
        kind = target.type.kind
        if kind in (ENUMERATION, IDENTITYREF, UNION) or kind not in _KIND_NAMES:
            raise EmitError("%s: records do not support type %s" % (leaf.data_path(), target.type.name))
        return _SCALAR_TYPES[_KIND_NAMES[kind]]

    def _check_identifiers(self):
        seen = set()
        names = list(self.type_names) + [r.name for r in self.records]
        for name in self.type_names:
            names.append(constant_name(name, "UNSET"))
            names.extend(constant_name(name, row[1]) for row in self.catalogue.types[name].rows)
        for name in names:
            if not _IDENTIFIER.match(name):
                raise EmitError("%s is not a C++ identifier" % name)
            if name in seen:
                raise EmitError("%s is defined twice" % name)
            seen.add(name)

    # ---- yang.h ---------------------------------------------------------

    def header(self):
        out = [
            "// Generated by tools/yanggen from %s and what %s; do not edit."
            % (", ".join(self.roots), "they import" if len(self.roots) > 1 else "it imports"),
            "#pragma once",
            "",
        ]
        system = ["cstdint", "memory", "span", "string", "string_view"]
        if self.records:
            system += ["any", "functional", "map", "optional"]
        out += ["#include <%s>" % h for h in sorted(system)]
        out += [
            "",
            '#include "platform/base/error.h"',
            '#include "platform/base/result.h"',
        ]
        if self.records:
            out.append('#include "platform/yang/binding.h"')
        out.append('#include "platform/yang/enumeration.h"')
        out.append('#include "platform/yang/moduleRoot.h"')
        if self.records:
            out += ['#include "platform/yang/keyedList.h"', '#include "platform/yang/modelSchema.h"',
                    '#include "platform/yang/options.h"',
                    '#include "platform/yang/record.h"']
        out += ['#include "platform/yang/schemaTree.h"', "", "namespace %s {" % self.namespace, ""]
        out += self._package_declarations()
        out += self._enum_declarations()
        if self.records:
            out += self._record_declarations()
        out += ["}  // namespace %s" % self.namespace, ""]
        return "\n".join(out)

    def _package_declarations(self):
        out = [
            "// The package data, built by Init() and never changed afterwards.",
            "// Enumeration type name -> value -> row, for every enumeration type below.",
            "const yang::EnumRegistry& EnumRegistry();",
            "// Leaf data path -> the enumeration types its value may take.",
            "const yang::EnumTypes& EnumTypes();",
            "// The schema tree loaded by Init(); null before, or when loading failed.",
            "const yang::SchemaTree* SchemaTree();",
            "// Every data path where the module changes, with the module, in path order.",
            "std::span<const yang::ModuleRoot> ModuleRoots();",
            "// The gzip schema document built into the binary.",
            "std::string_view ySchema();",
            "",
            "// A new schema tree loaded from ySchema() at every call, or \"could not unzip",
            "// the schema; <cause>\".",
            "base::Result<std::shared_ptr<yang::SchemaTree>> UnzipSchema();",
        ]
        if self.records:
            out += [
                "// A new ModelSchema at every call: a new empty Device, a new tree and",
                "// Unmarshal; or \"cannot unzip schema, <UnzipSchema's error>\".",
                "base::Result<std::shared_ptr<yang::ModelSchema>> Schema();",
                "// Fills destStruct from RFC 7951 JSON text. Fails with \"could not find schema",
                "// for type <name>\" before reading data when the record's type has no node,",
                "// with the JSON parser's error (destStruct untouched), or with the decoder's.",
                "base::Error Unmarshal(std::string_view data, yang::GeneratedRecord& destStruct,",
                "                      std::span<const yang::DecodeOption> opts);",
            ]
        out += [
            "",
            "// Start-up, once, before the command runs: builds the registries, then loads",
            "// SchemaTree() from ySchema(). When the document does not load, writes",
            "// \"schema error: \", the error and a call trace to standard error and ends the",
            "// process with status 2.",
            "void Init();",
            "// Init() with another document in place of ySchema(); for tests.",
            "void initFrom(std::string_view gzipDocument);",
            "",
        ]
        return out

    def _enum_declarations(self):
        out = ["// Enumeration types: 0 is unset and has no registry row."]
        for name in self.type_names:
            out.append("enum %s : int64_t {" % name)
            out.append("  %s = 0," % constant_name(name, "UNSET"))
            for value, value_name, _ in self.catalogue.types[name].rows:
                out.append("  %s = %d," % (constant_name(name, value_name), value))
            out.append("};")
        out += ["", "// The operations of every enumeration type, found by argument-dependent lookup."]
        for name in self.type_names:
            out += [
                "inline void IsYangEnum(%s) {}" % name,
                "inline std::string String(%s value) { return yang::EnumText(value, %s, EnumRegistry()); }"
                % (name, _quote(name)),
                "inline const yang::EnumRegistry& EnumMap(%s) { return EnumRegistry(); }" % name,
            ]
        out.append("")
        return out

    def _record_declarations(self):
        out = ["// Records: one per container and list, Device for the root."]
        out += ["struct %s;" % r.name for r in self.records]
        out.append("")
        for r in self.records:
            bases = "yang::BoundRecord<&SchemaTree, &EnumTypes>" + (", yang::KeyedListMember" if r.key_field else "")
            out.append("// %s" % (r.node.data_path() if r.node.parent else "The root."))
            out.append("struct %s final : %s {" % (r.name, bases))
            for f in r.fields:
                out.append("  %s %s%s;" % (f.cpp, f.name, "{}" if f.form == "enumeration" else ""))
            out.append("")
            for f in r.fields:
                if f.form == "list":
                    out.append("  base::Result<%s*> New%s(%s %s);" % (
                        record_name(f.node), f.name, f.key_type, f.key_field_name))
            out += [
                "  const yang::RecordType& recordType() const override;",
            ]
            if r.key_field:
                out.append("  base::Result<std::map<std::string, std::any>> ListKeyMap() const override;")
            out += ["};", ""]
        return out

    # ---- yang.cc --------------------------------------------------------

    def source(self):
        out = [
            "// Generated by tools/yanggen; do not edit.",
            '#include "generated/%s/yang.h"' % self.namespace,
            "",
            "#include <string>",
            "",
            '#include "platform/yang/binding.h"',
        ]
        if self.records:
            out += ['#include "platform/yang/field.h"', '#include "platform/yang/listMember.h"']
        out += ["", "namespace %s {" % self.namespace, ""]
        out += [
            "// The schema document's bytes, embedded at build time from schema.json.gz.",
            "extern const unsigned char kSchemaBytes[];",
            "extern const std::size_t kSchemaSize;",
            "",
            "std::string_view ySchema() { return {reinterpret_cast<const char*>(kSchemaBytes), kSchemaSize}; }",
            "",
            "namespace {",
            "",
        ]
        out += self._tables()
        out += ["}  // namespace", ""]
        out += self._package_code()
        if self.records:
            out += self._record_code()
        out += ["}  // namespace %s" % self.namespace, ""]
        return "\n".join(out)

    def _tables(self):
        out = ["constexpr yang::EnumTypeRow kTypes[] = {"]
        out += ["    {%s, yang::RenderEnum<%s>}," % (_quote(name), name) for name in self.type_names]
        out += ["};", ""]
        rows = [(self.type_index[name], row) for name in self.type_names
                for row in self.catalogue.types[name].rows]
        if rows:
            out.append("constexpr yang::EnumValueRow kEnumRows[] = {")
            for index, (value, name, module) in rows:
                out.append("    {%d, %d, %s, %s}," % (index, value, _quote(name), _quote(module)))
            out += ["};"]
        else:
            out.append("constexpr std::span<const yang::EnumValueRow> kEnumRows;")
        width = max(len(types) for types in self.catalogue.paths.values())
        out += ["", "constexpr std::size_t kPathWidth = %d;" % width,
                "constexpr yang::EnumPathRow<kPathWidth> kPaths[] = {"]
        for path in sorted(self.catalogue.paths, key=lambda p: p.encode()):
            indexes = [self.type_index[t] for t in self.catalogue.paths[path]]
            indexes += [-1] * (width - len(indexes))
            out.append("    {%s, {%s}}," % (_quote(path), ", ".join(str(i) for i in indexes)))
        out += ["};", "", "constexpr yang::ModuleRoot kModuleRoots[] = {"]
        for path, module in self._module_roots():
            out.append("    {%s, %s}," % (_quote(path), _quote(module)))
        out += [
            "};",
            "",
            "// The binding's package operations, over the tables above.",
            "using Package = yang::BindingPackage<kTypes, kEnumRows, kPaths, &ySchema>;",
            "",
        ]
        return out

    def _module_roots(self):
        rows = []

        def visit(node):
            for child in node.children:
                if child.namespace != node.namespace:
                    rows.append((child.data_path(), child.namespace))
                visit(child)

        visit(self.root)
        return sorted(rows, key=lambda row: row[0].encode())

    def _package_code(self):
        out = [
            "const yang::EnumRegistry& EnumRegistry() { return Package::Registry(); }",
            "const yang::EnumTypes& EnumTypes() { return Package::Types(); }",
            "const yang::SchemaTree* SchemaTree() { return Package::Tree(); }",
            "std::span<const yang::ModuleRoot> ModuleRoots() { return kModuleRoots; }",

            "base::Result<std::shared_ptr<yang::SchemaTree>> UnzipSchema() { return Package::Unzip(); }",
            "void initFrom(std::string_view gzipDocument) { Package::InitFrom(gzipDocument); }",
            "void Init() { initFrom(ySchema()); }",
        ]
        if self.records:
            out += [
                "base::Result<std::shared_ptr<yang::ModelSchema>> Schema() { return Package::Schema<Device>(&Unmarshal); }",
                "base::Error Unmarshal(std::string_view data, yang::GeneratedRecord& destStruct,",
                "                      std::span<const yang::DecodeOption> opts) {",
                "  return Package::Unmarshal(data, destStruct, opts);",
                "}",
            ]
        return out + [""]

    def _record_code(self):
        out = []
        for r in self.records:
            out.append("const yang::RecordType& %s::recordType() const {" % r.name)
            out.append("  using Self = %s;" % r.name)
            rows = ["yang::Field(%s, %s, %s, &Self::%s)" % (
                _quote(f.name), _quote(f.node.name), _quote(f.module), f.name) for f in r.fields]
            out.append("  static const yang::RecordType kType = yang::MakeRecordType<Self>(%s, {" % _quote(r.name))
            out += ["      %s," % row for row in rows]
            out += ["  });", "  return kType;", "}", ""]
            if r.key_field:
                out += [
                    "base::Result<std::map<std::string, std::any>> %s::ListKeyMap() const {" % r.name,
                    "  return yang::ListKeyMapOf(%s, %s, %s);" % (
                        r.key_field.name, _quote(r.key_field.node.name), _quote(r.key_field.name)),
                    "}",
                    "",
                ]
            for f in r.fields:
                if f.form == "list":
                    member = record_name(f.node)
                    out += [
                        "base::Result<%s*> %s::New%s(%s %s) {" % (member, r.name, f.name, f.key_type, f.key_field_name),
                        "  return yang::NewListMember(%s, %s, &%s::%s, %s);" % (
                            f.name, f.key_field_name, member, f.key_field_name, _quote(f.name)),
                        "}",
                        "",
                    ]
        return out
