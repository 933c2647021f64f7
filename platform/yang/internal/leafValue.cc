/*
 * Turns text, JSON elements and typed scalars into the value a record's field stores, or into an
 * error. DecodeLeaf picks the JSON type a field takes and passes the value to StoreLeaf, going
 * through ParseScalar for 64-bit integers, which come as strings. StoreLeaf looks enumeration
 * names up in the tree's tables and puts other values through fit, which FitScalar shares. The
 * record is written last, so a failed check leaves it unchanged. Errors about a target start with
 * its data path; FitScalar and ParseScalar have no target and name only the type or text.
 */
#include "platform/yang/internal/leafValue.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/base/quote.h"
#include "platform/yang/dataPath.h"

namespace yang {

namespace {

// min is signed and max unsigned so that one row can hold both INT64_MIN and UINT64_MAX. The
// limits of string and bool are never read, since fit and ParseScalar deal with those kinds first.
struct KindInfo {
  std::string_view name;
  bool isSigned;
  int64_t min;
  uint64_t max;
};

// Indexed by ScalarKind.
constexpr KindInfo kKinds[] = {
    {"string", false, 0, 0},
    {"bool", false, 0, 0},
    {"int8", true, INT8_MIN, INT8_MAX},
    {"int16", true, INT16_MIN, INT16_MAX},
    {"int32", true, INT32_MIN, INT32_MAX},
    {"int64", true, INT64_MIN, INT64_MAX},
    {"uint8", false, 0, UINT8_MAX},
    {"uint16", false, 0, UINT16_MAX},
    {"uint32", false, 0, UINT32_MAX},
    {"uint64", false, 0, UINT64_MAX},
};

// The table has no bounds check: a new ScalarKind needs its row at the same position.
const KindInfo& info(ScalarKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// Indexed by ScalarValue's index(), so the order must follow the variant's alternatives.
constexpr std::string_view kValueNames[] = {"text", "boolean", "signed integer", "unsigned integer"};

enum class Fit { kOk, kWrongKind, kOutOfRange };

// Brings value into the alternative that kind stores, checking its range.
Fit fit(ScalarKind kind, ScalarValue& value, bool tolerateSigned) {
  switch (kind) {
    case ScalarKind::kString:
      return std::holds_alternative<std::string_view>(value) ? Fit::kOk : Fit::kWrongKind;
    case ScalarKind::kBool:
      return std::holds_alternative<bool>(value) ? Fit::kOk : Fit::kWrongKind;
    default:
      break;
  }
  const KindInfo& limits = info(kind);
  if (limits.isSigned) {
    const auto* number = std::get_if<int64_t>(&value);
    // An unsigned value is refused even when it would fit: uint64 5 for an int8 is kWrongKind.
    if (number == nullptr) return Fit::kWrongKind;
    // The cast loses nothing, as a signed kind's max is at most INT64_MAX.
    return *number < limits.min || *number > static_cast<int64_t>(limits.max) ? Fit::kOutOfRange : Fit::kOk;
  }
  // With tolerateSigned, int64 200 for a uint8 becomes uint64 200 and passes below, while -1 is
  // out of range. The sign must be tested before the cast, which would turn -1 into 2^64 - 1.
  if (const auto* number = std::get_if<int64_t>(&value)) {
    if (!tolerateSigned) return Fit::kWrongKind;
    if (*number < 0) return Fit::kOutOfRange;
    value = static_cast<uint64_t>(*number);
  }
  const auto* number = std::get_if<uint64_t>(&value);
  if (number == nullptr) return Fit::kWrongKind;
  return *number > limits.max ? Fit::kOutOfRange : Fit::kOk;
}

base::Error fitError(Fit result, std::string_view kindName, const ScalarValue& value) {
  if (result == Fit::kWrongKind) {
    return base::InvalidArgumentError("type " + std::string(kindName) + " does not take " +
                                      std::string(kValueNames[value.index()]) + " values");
  }
  return base::InvalidArgumentError(ValueText(value) + " is out of range for type " + std::string(kindName));
}

// Finds the number behind an enumeration name. A leaf may have several types; they are tried in
// order and the first match wins.
base::Result<int64_t> enumValue(const LeafTarget& target, std::string_view name) {
  const auto* source = dynamic_cast<const ValidatedRecord*>(&target.enumSource);
  const std::string path = DataPath(target.node);
  if (source == nullptr) return base::InvalidArgumentError(path + ": the tree knows no enumeration types");
  const EnumTypes& types = source->EnumTypeMap();
  auto entry = types.find(path);
  if (entry == types.end()) return base::InvalidArgumentError(path + ": no enumeration type is known for the leaf");
  // Prefixes are stripped from the wanted name and from each row's name, so a value matches with
  // or without one.
  const std::string_view wanted = StripPrefix(name);
  std::string names;
  for (const EnumType& type : entry->second) {
    if (type.Registry != nullptr) {
      if (auto rows = type.Registry->find(type.Name); rows != type.Registry->end()) {
        for (const auto& [value, row] : rows->second) {
          if (StripPrefix(row.Name) == wanted) return value;
        }
      }
    }
    // Reached when this type has no match, even for lack of a registry, so the error lists all the
    // types tried.
    names.append(names.empty() ? "" : " or ").append(type.Name);
  }
  return base::InvalidArgumentError(path + ": " + base::Quote(name) + " is not a value of " + names);
}

std::string_view jsonTypeName(simdjson::dom::element_type type) {
  switch (type) {
    case simdjson::dom::element_type::ARRAY:
      return "an array";
    case simdjson::dom::element_type::OBJECT:
      return "an object";
    case simdjson::dom::element_type::STRING:
      return "a string";
    case simdjson::dom::element_type::BOOL:
      return "a boolean";
    case simdjson::dom::element_type::NULL_VALUE:
      return "null";
    default:
      return "a number";
  }
}

base::Error jsonKindError(const LeafTarget& target, std::string_view want, simdjson::dom::element json) {
  return base::InvalidArgumentError(DataPath(target.node) + ": expected " + std::string(want) + " in JSON, got " +
                                    std::string(jsonTypeName(json.type())));
}

base::Error notLeafError(const LeafTarget& target) {
  return base::InvalidArgumentError(DataPath(target.node) + ": field " + std::string(target.field.name) +
                                    " does not hold a leaf");
}

}  // namespace

std::string_view ScalarKindName(ScalarKind kind) { return info(kind).name; }

base::Result<ScalarValue> FitScalar(ScalarKind kind, ScalarValue value, bool signedAsUnsigned) {
  // fit may change value's alternative before it finds it out of range, so the error is built from
  // this copy.
  const ScalarValue given = value;
  if (Fit result = fit(kind, value, signedAsUnsigned); result != Fit::kOk) {
    return fitError(result, info(kind).name, given);
  }
  return value;
}

base::Error StoreLeaf(const LeafTarget& target, const ScalarValue& value, bool tolerateSigned) {
  const FieldInfo& field = target.field;
  if (field.form == FieldForm::kEnumeration) {
    const auto* name = std::get_if<std::string_view>(&value);
    if (name == nullptr) {
      // Only the message of fitError is kept, to put the leaf's path in front of it.
      return base::InvalidArgumentError(DataPath(target.node) + ": " +
                                        fitError(Fit::kWrongKind, "enumeration", value).message());
    }
    auto number = enumValue(target, *name);
    if (!number.ok()) return number.error();
    field.enumeration->Set(target.record, *number);
    return {};
  }
  if (field.form != FieldForm::kScalar) return notLeafError(target);
  const ScalarKind kind = field.scalar->Kind();
  // fit converts in place and value is const, so it works on a copy; the error below still shows
  // what the caller passed.
  ScalarValue stored = value;
  if (Fit result = fit(kind, stored, tolerateSigned); result != Fit::kOk) {
    return base::InvalidArgumentError(DataPath(target.node) + ": " +
                                      fitError(result, info(kind).name, value).message());
  }
  field.scalar->Set(target.record, stored);
  return {};
}

base::Result<ScalarValue> ParseScalar(ScalarKind kind, std::string_view text) {
  // The result is a view of text, not a copy, so text's characters must outlive it.
  if (kind == ScalarKind::kString) return ScalarValue(text);
  if (kind == ScalarKind::kBool) {
    if (text != "true" && text != "false") return base::InvalidArgumentError(base::Quote(text) + " is not a boolean");
    return ScalarValue(text == "true");
  }
  const KindInfo& limits = info(kind);
  const char* end = text.data() + text.size();
  ScalarValue value;
  std::from_chars_result parsed;
  // Parsing is done at 64 bits whatever the kind; narrower limits are left to FitScalar. "300" for
  // a uint8 parses as 300 and is refused there.
  if (limits.isSigned) {
    int64_t number = 0;
    parsed = std::from_chars(text.data(), end, number);
    value = number;
  } else {
    uint64_t number = 0;
    parsed = std::from_chars(text.data(), end, number);
    value = number;
  }
  if (parsed.ec == std::errc::result_out_of_range) {
    return base::InvalidArgumentError(std::string(text) + " is out of range for type " + std::string(limits.name));
  }
  // from_chars skips no blanks and takes no plus sign, nor a minus for unsigned kinds, so " 7",
  // "+7" and, for a uint8, "-1" end here. So do empty text and "7x", where parsing stops before
  // the end.
  if (parsed.ec != std::errc() || parsed.ptr != end) {
    return base::InvalidArgumentError(base::Quote(text) + " is not a decimal " + std::string(limits.name));
  }
  return FitScalar(kind, value, false);
}

base::Error DecodeLeaf(const LeafTarget& target, simdjson::dom::element json) {
  const FieldInfo& field = target.field;
  if (field.form == FieldForm::kEnumeration) {
    std::string_view name;
    // get() returns an error code, so a true condition means the element has another type.
    if (json.get_string().get(name)) return jsonKindError(target, "a string", json);
    return StoreLeaf(target, name, false);
  }
  if (field.form != FieldForm::kScalar) return notLeafError(target);
  const ScalarKind kind = field.scalar->Kind();
  switch (kind) {
    case ScalarKind::kString: {
      std::string_view text;
      if (json.get_string().get(text)) return jsonKindError(target, "a string", json);
      return StoreLeaf(target, text, false);
    }
    case ScalarKind::kBool: {
      bool flag = false;
      if (json.get_bool().get(flag)) return jsonKindError(target, "a boolean", json);
      return StoreLeaf(target, flag, false);
    }
    // 64-bit integers are taken only as JSON strings, as YANG's JSON encoding writes them: readers
    // that keep numbers as doubles lose precision above 2^53. A bare 5 is refused for these kinds.
    case ScalarKind::kInt64:
    case ScalarKind::kUint64: {
      std::string_view text;
      if (json.get_string().get(text)) return jsonKindError(target, "a string holding an integer", json);
      auto number = ParseScalar(kind, text);
      if (!number.ok()) return base::InvalidArgumentError(DataPath(target.node) + ": " + number.error().message());
      return StoreLeaf(target, *number, false);
    }
    default:
      break;
  }
  // JSON numbers arrive as int64 unless they exceed it, so a non-negative int64
  // is an ordinary value for an unsigned leaf.
  if (json.is_int64()) return StoreLeaf(target, json.get_int64().value_unsafe(), !info(kind).isSigned);
  // Only values above INT64_MAX get this far, too large for the kinds left here. StoreLeaf refuses
  // them as out of range for an unsigned leaf and as the wrong kind for a signed one.
  if (json.is_uint64()) return StoreLeaf(target, json.get_uint64().value_unsafe(), false);
  // A number with a fraction or exponent is a double to the parser, so 1.0 is refused too.
  return jsonKindError(target, "an integer", json);
}

}  // namespace yang
