#pragma once

#include <simdjson.h>

#include <string_view>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/yang/recordType.h"
#include "platform/yang/scalar.h"
#include "platform/yang/schemaNode.h"

namespace yang {

// Where one leaf value goes: the leaf's schema node, its field in record, and
// the record whose EnumTypeMap() names the leaf's enumeration types (the root
// of the walk that reached it).
struct LeafTarget {
  const SchemaNode& node;
  const FieldInfo& field;
  GeneratedRecord& record;
  const GeneratedRecord& enumSource;
};

// StoreLeaf puts value into the leaf: text into a string field or, by name
// (any "module:" prefix ignored), into an enumeration field; a boolean into a
// bool field; an integer into an integer field of its signedness and range,
// and with tolerateSigned a non-negative signed one into an unsigned field.
base::Error StoreLeaf(const LeafTarget& target, const ScalarValue& value, bool tolerateSigned);

// DecodeLeaf puts an RFC 7951 JSON value into the leaf: 64-bit integers come
// as strings holding the decimal number, other integers as JSON numbers.
base::Error DecodeLeaf(const LeafTarget& target, simdjson::dom::element json);

// ParseScalar reads text as a value of kind: texts as they are, integers in
// decimal within the kind's range; booleans are "true" or "false". Error texts
// do not say where the text came from; callers prefix that.
base::Result<ScalarValue> ParseScalar(ScalarKind kind, std::string_view text);

// FitScalar brings value into the alternative that kind stores (a
// non-negative signed integer counts as unsigned when signedAsUnsigned) and
// checks its range. Error texts do not say where the value came from.
base::Result<ScalarValue> FitScalar(ScalarKind kind, ScalarValue value, bool signedAsUnsigned);

// "string", "bool", "int8" ... "uint64".
std::string_view ScalarKindName(ScalarKind kind);

}  // namespace yang
