#pragma once

#include <simdjson.h>

#include <span>
#include <string_view>

#include "platform/base/error.h"
#include "platform/yang/options.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaNode.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// Decode fills dest, a record of node's type, from json in the JSON encoding
// of YANG data (RFC 7951): an object whose member names are the children's
// YANG names, "module:" qualified or not (a qualifier must name the child's
// module); containers as objects; lists as arrays of objects in which the key
// members must be present (members are found or created by key and merged);
// strings, booleans and integers as JSON values, except 64-bit integers, which
// are JSON strings holding the decimal number; enumerations and identities as
// their names, "module:"-qualified or not, looked up through dest's
// EnumTypeMap(). Members that name no child fail unless IgnoreExtraFields is
// given. On failure dest may be partly filled.
base::Error Decode(const SchemaNode& node, simdjson::dom::element json, GeneratedRecord& dest,
                   std::span<const DecodeOption> opts);
// The same, with the enumeration types of enumSource (the root of a tree that
// holds dest) instead of dest's own.
base::Error Decode(const SchemaNode& node, simdjson::dom::element json, GeneratedRecord& dest,
                   const GeneratedRecord& enumSource, std::span<const DecodeOption> opts);

// Unmarshal is a binding's Unmarshal: finds the node of dest's record type in
// tree ("could not find schema for type <name>", before json is looked at),
// parses json (the parser's error unchanged, dest untouched), then Decodes.
base::Error Unmarshal(const SchemaTree& tree, std::string_view json, GeneratedRecord& dest,
                      std::span<const DecodeOption> opts);

}  // namespace yang
