#pragma once

#include <string>

#include "platform/base/result.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaNode.h"

namespace yang {

struct EncodeOptions {
  // Two spaces per level, "name": value, one member or entry per line, empty
  // objects and arrays as {} and [] (the toolkit's JSON indentation); else
  // compact, without any blank or line break.
  bool indent = false;
};

// EncodeJSON writes record, of node's type, as RFC 7951 JSON text, the inverse
// of Decode: one object whose members are the set fields in the schema's order
// of node's children. Member names are "module:name" for the members of the
// record itself and below that wherever the module changes (a root record's
// members are the document's top-level nodes, so they are always qualified).
// Containers are objects (a present empty container is {}); keyed lists are
// arrays of member objects in key order, each beginning with its key member,
// taken from the list's map key; lists without members, unset leaves and
// enumerations of 0 are left out. Texts are JSON strings (RFC 8259 escapes:
// \" \\ \b \f \n \r \t, \u00XX for other control characters; bytes that are
// not UTF-8 become U+FFFD); booleans true or false; 64-bit integers strings
// holding the decimal number, other integers numbers. Enumerations are their
// registry names and identities "module:name", looked up through record's
// EnumTypeMap(). No line end follows the text. Leaves are written by their
// field's C++ type, as Decode reads them: records have no form for leaf-lists,
// decimal64 or empty leaves, so none of those is ever written.
//
// Fails, returning no text, on an enumeration value without a registry name,
// on a list keyed by several leaves or whose key leaf has no field, or when a
// field's form does not fit its node (a container field for a leaf, a field
// for a leaf-list, ...). Reads the tree only; any number of
// threads may encode one tree at a time as long as none changes it.
//
// For the interfaces model's tree, as the probe decodes it into a device
// record's `Device` (a std::shared_ptr<yang::GeneratedRecord> holding an
// arista::Device), the schema node is the "Device" entry of the model's tree:
//
//   const yang::SchemaTree* tree = arista::SchemaTree();  // loaded by arista::Init() at start-up
//   // or: std::shared_ptr<yang::ModelSchema> model = sbi.Schema(); model->SchemaTree.get()
//   base::Result<std::string> json =
//       yang::EncodeJSON(*device.Device, *tree->Find("Device"), {.indent = true});
//   if (!json.ok()) ... json.error().message() ...
//   // *json: {"openconfig-interfaces:interfaces": {"interface": [{"name": "Ethernet1"}, ...]}},
//   // indented, without a final line end
base::Result<std::string> EncodeJSON(const GeneratedRecord& record, const SchemaNode& node, EncodeOptions options = {});

}  // namespace yang
