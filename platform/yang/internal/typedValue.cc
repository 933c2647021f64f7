/*
 * Turns raw values, from JSON or plain text, into typed leaf values checked against a YANG type,
 * and writes values and bounds back as text for messages. RawJsonValue records the JSON form;
 * ReadLeafValue hands it to a Reader, whose read dispatches on the type's kind, follows leafrefs
 * to their target and tries union members in turn. Numbers are worked out in Wide, so range checks
 * come before the narrowing to 64 bits. CheckLeafValue goes the other way: it renders a typed
 * value as text and has checkAgainst read it again, insisting on the same kind.
 */
#include "platform/yang/internal/typedValue.h"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <utility>
#include <cmath>

#include "platform/base/base64.h"
#include "platform/base/listedNames.h"
#include "platform/base/number.h"
#include "platform/base/quote.h"
#include "platform/base/utf8.h"
#include "platform/yang/internal/compiledPattern.h"
#include "platform/yang/internal/integerBounds.h"
#include "platform/yang/internal/leafrefTarget.h"

namespace yang {

namespace {

using Wide = WideInteger;


// Relies on the unsigned kinds standing together in TypeKind, from kUint8 to kUint64.
bool isUnsigned(TypeKind kind) { return kind >= TypeKind::kUint8 && kind <= TypeKind::kUint64; }
// The 64-bit kinds, which under ietf are written as JSON strings, where narrower integers are JSON
// numbers.
bool isWide(TypeKind kind) { return kind == TypeKind::kInt64 || kind == TypeKind::kUint64; }

// Ten to the power of digits, and 1 for zero digits, so scaling by it then changes nothing.
Wide pow10(int digits) {
  Wide result = 1;
  for (int i = 0; i < digits; ++i) result *= 10;
  return result;
}

// Digits are gathered from the lowest up and the sign last, then read in reverse: -120 collects
// "021-" and returns "-120". Zero is handled first because the loop would write nothing for it.
std::string wideText(Wide value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  std::string digits;
  for (Wide rest = negative ? -value : value; rest > 0; rest /= 10) digits.push_back(static_cast<char>('0' + rest % 10));
  if (negative) digits.push_back('-');
  return {digits.rbegin(), digits.rend()};
}

// A bound keeps its sign in Kind and its magnitude in Value. A decimal64 bound of Value 150 with
// two fraction digits is written "1.50"; open ends are written as the words min and max.
std::string boundText(const Number& bound, TypeKind kind) {
  if (bound.Kind == NumberKind::kMin) return "min";
  if (bound.Kind == NumberKind::kMax) return "max";
  const Wide magnitude = bound.Value;
  const Wide value = bound.Kind == NumberKind::kNegative ? -magnitude : magnitude;
  if (kind == TypeKind::kDecimal64 && bound.FractionDigits > 0) {
    return DecimalText(static_cast<int64_t>(value), bound.FractionDigits);
  }
  return wideText(value);
}

// value, scaled by digits, against a bound scaled by its own digits.
int compareToBound(Wide value, int digits, const Number& bound) {
  // An open end needs no arithmetic: a value counts as above min and below max, whatever its size.
  if (bound.Kind == NumberKind::kMin) return 1;
  if (bound.Kind == NumberKind::kMax) return -1;
  const Wide magnitude = bound.Value;
  // Each side is multiplied by the other's scale, so both end up at the same one without a lossy
  // division. The value 150 at two digits (1.50) against the bound 15 at one digit (1.5) gives 150
  // * 10 and 15 * 100, both 1500, hence equal.
  const Wide other = (bound.Kind == NumberKind::kNegative ? -magnitude : magnitude) * pow10(digits);
  const Wide own = value * pow10(bound.FractionDigits);
  return own < other ? -1 : (own > other ? 1 : 0);
}

// An empty list means the type sets no restriction. Otherwise one interval is enough, and both of
// its ends belong to it: in 1..4 | 10..20, 4 and 10 fit but 5 does not.
bool inIntervals(Wide value, int digits, std::span<const Interval> intervals) {
  if (intervals.empty()) return true;
  for (const Interval& interval : intervals) {
    if (compareToBound(value, digits, interval.Min) >= 0 && compareToBound(value, digits, interval.Max) <= 0) return true;
  }
  return false;
}

// Writes intervals as YANG does, with a single-value interval written once: "1..4 | 10". No
// intervals give "", which outOfRange takes as the sign to show the built-in bounds instead.
std::string intervalsText(std::span<const Interval> intervals, TypeKind kind) {
  std::string text;
  for (const Interval& interval : intervals) {
    if (!text.empty()) text += " | ";
    const std::string min = boundText(interval.Min, kind);
    const std::string max = boundText(interval.Max, kind);
    text += min == max ? min : min + ".." + max;
  }
  return text;
}

std::string typeName(const YangType& type) { return std::string(type.Name); }


// An ASCII letter or underscore, then letters, digits, '_', '-' or '.'. The refusal of "" matters
// to readBits, where two blanks in a row produce an empty name.
bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

// Reads one raw value. It keeps references to the model and the raw value, so both must outlive
// it, and quiet_ carries the state of a union's first pass through the nested reads.
class Reader {
 public:
  Reader(const DataModel& model, const RawValue& raw) : model_(model), raw_(raw) {}

  // The value of raw as type of leaf; chain counts leafref hops.
  base::Result<LeafValue> read(const SchemaNode& leaf, const YangType& type, int chain) {
    switch (type.Kind) {
      case TypeKind::kUnion:
        return readUnion(leaf, type, chain);
      case TypeKind::kLeafref: {
        // The leaf's own type is recognised by its address and uses the model's lookup for that
        // leaf. A leafref met inside a union is a different type object, so its target is found
        // from its own path.
        const SchemaNode* target = &type == leaf.Type ? model_.LeafrefTarget(leaf) : LeafrefTarget(leaf, type.Path);
        // The limit on chain ends the recursion when leafrefs point at one another in a circle.
        if (target == nullptr || target->Type == nullptr || chain >= DataModel::kMaxLeafrefChain) {
          return fail("the leafref path " + std::string(type.Path) + " of type " + typeName(type) +
                      " names no leaf");
        }
        // The value is read as the target's type, so the result carries the target's kind and not
        // kLeafref. Paths met from here on are resolved from the target.
        return read(*target, *target->Type, chain + 1);
      }
      case TypeKind::kString:
      case TypeKind::kInstanceIdentifier:
      case TypeKind::kBinary:
      case TypeKind::kBits:
        return readText(leaf, type);
      case TypeKind::kBool:
        return readBool(type);
      case TypeKind::kEmpty:
        // Plain text has no way to write [null], so there an empty text stands for the value.
        if (raw_.form == RawValue::Form::kEmpty || (raw_.fromText && raw_.text.empty())) {
          return LeafValue{.kind = TypeKind::kEmpty};
        }
        return fail(shown() + " is not [null], the value of type " + typeName(type));
      case TypeKind::kDecimal64:
        return readDecimal(type);
      case TypeKind::kEnumeration:
      case TypeKind::kIdentityref:
        return readEnum(leaf, type);
      default:
        if (IsIntegerKind(type.Kind)) return readInteger(type);
        return fail("the leaf's type " + typeName(type) + " holds no values");
    }
  }

 private:
  // The decimal text as a value scaled by digits; the reason when it is not one.
  base::Result<int64_t> parseDecimal(std::string_view text, uint8_t digits, const YangType& type) const {
    size_t at = 0;
    // The sign is only remembered here and applied after scaling, since whole alone would lose it
    // for "-0.5".
    const bool negative = !text.empty() && text[0] == '-';
    if (negative || (!text.empty() && text[0] == '+')) ++at;
    Wide whole = 0;
    Wide fraction = 0;
    int wholeDigits = 0;
    int fractionDigits = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++wholeDigits) {
      whole = whole * 10 + (text[at] - '0');
      // Checked after each digit, so that a long run of digits stops here before whole can
      // overflow Wide.
      if (whole > INT64_MAX) return fail(shown() + " is outside the range of type " + typeName(type));
    }
    if (at < text.size() && text[at] == '.') {
      for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++fractionDigits) {
        // Excess digits are refused even when they are zeros: with one fraction digit, "1.50"
        // fails at the '0'. This also bounds the size of fraction.
        if (fractionDigits >= digits) {
          return fail(shown() + " has more than the " + std::to_string(digits) +
                                            " fraction digits of type " + typeName(type));
        }
        fraction = fraction * 10 + (text[at] - '0');
      }
      // A point with no digit behind it, as in "5.", is made to fail the check below by clearing
      // wholeDigits; ".5" fails there too, as it has no whole digits.
      if (fractionDigits == 0) wholeDigits = 0;
    }
    if (wholeDigits == 0 || at != text.size()) {
      return fail(shown() + " is not a decimal number (type " + typeName(type) + ")");
    }
    // The fraction is padded to the type's scale. "-3.25" at four digits gives 3 * 10000 + 25 *
    // 100 = 32500, then -32500.
    Wide scaled = whole * pow10(digits) + fraction * pow10(digits - fractionDigits);
    if (negative) scaled = -scaled;
    // whole fitted into 64 bits before scaling, but the scaled value may not, so the range is
    // tested again before the cast.
    if (scaled > INT64_MAX || scaled < INT64_MIN) {
      return fail(shown() + " is outside the range of type " + typeName(type));
    }
    return static_cast<int64_t>(scaled);
  }

  // Only violations show the value, so it is written only for them.
  std::string shown() const { return quiet_ ? std::string() : ShownValue(raw_); }

  static base::Error fail(std::string reason) { return base::InvalidArgumentError(std::move(reason)); }

  // Whether raw's JSON form can be a value of type at all: a union's members
  // that cannot are passed over without writing a reason.
  bool plausible(const YangType& type) const {
    using Form = RawValue::Form;
    // This test may let through a form that read refuses later, as a double for an integer type,
    // but must not refuse one that read accepts. readUnion would then skip a fitting member, and
    // its second pass would ask a successful result for its error.
    const bool text = raw_.form == Form::kString;
    const bool number = raw_.form == Form::kSigned || raw_.form == Form::kUnsigned || raw_.form == Form::kDouble;
    switch (type.Kind) {
      case TypeKind::kUnion:
      case TypeKind::kLeafref:
        // What these accept depends on their members or target, so they have to be tried.
        return true;
      case TypeKind::kBool:
        return raw_.form == Form::kBool || (text && (raw_.fromText || !raw_.ietf));
      case TypeKind::kEmpty:
        return raw_.form == Form::kEmpty || raw_.fromText;
      case TypeKind::kDecimal64:
        return text || (number && !raw_.ietf);
      default:
        if (IsIntegerKind(type.Kind)) return number || (text && (raw_.fromText || !raw_.ietf || isWide(type.Kind)));
        // The remaining kinds, such as strings, bits and enumerations, are read from a JSON string
        // only.
        return text;
    }
  }

  base::Result<LeafValue> readUnion(const SchemaNode& leaf, const YangType& type, int chain) {
    // Members are tried quietly: a reason is written only when none fits.
    const bool quiet = std::exchange(quiet_, true);
    // The first member that accepts the value decides its kind, so order matters: in a union of
    // string and int8, the text "5" becomes a string if the string accepts it.
    for (const YangType* member : type.Type) {
      if (!plausible(*member)) continue;
      base::Result<LeafValue> value = read(leaf, *member, chain);
      if (value.ok()) {
        // The earlier setting is put back, not false, because this union may itself be a member of
        // one still in its quiet pass.
        quiet_ = quiet;
        return value;
      }
    }
    quiet_ = quiet;
    // An enclosing union is still trying its members and drops this reason; if none fits, it reads
    // this union again with reasons on.
    if (quiet_) return fail("");
    // None took it: every member's reason, for the violation.
    std::string reasons;
    // Members passed over as implausible are read here too, so the message explains each one. A
    // nested union goes through both of its passes again.
    for (const YangType* member : type.Type) {
      reasons.append(reasons.empty() ? "" : "; ").append(read(leaf, *member, chain).error().message());
    }
    return fail(shown() + " matches no member of the union type " + typeName(type) + " (" + reasons + ")");
  }

  base::Result<LeafValue> readInteger(const YangType& type) {
    Wide value = 0;
    // Under ietf only the 64-bit kinds may come as JSON strings; plain text and the other JSON
    // form may write an integer of any width as text.
    const bool textAllowed = raw_.fromText || !raw_.ietf || isWide(type.Kind);
    if (raw_.form == RawValue::Form::kString && textAllowed) {
      std::string_view text = raw_.text;
      const bool negative = !text.empty() && text[0] == '-';
      uint64_t magnitude = 0;
      // The sign is taken off by hand so that the magnitude can use all 64 unsigned bits. One
      // parse then serves both int64's lowest value and uint64's highest; a second '-' is refused
      // because from_chars accepts none for an unsigned type.
      const std::string_view digits = negative ? text.substr(1) : text;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
      // On overflow from_chars still moves end past all the digits. So 99999999999999999999 passes
      // this check and is reported as out of range below, while the same digits followed by a
      // letter are not an integer.
      if (digits.empty() || digits[0] == '+' || error == std::errc::invalid_argument || end != digits.data() + digits.size()) {
        return fail(shown() + " is not an integer (type " + typeName(type) + ")");
      }
      // Must come before magnitude is used, since from_chars leaves it unchanged on overflow.
      if (error == std::errc::result_out_of_range) return outOfRange(type, shown());
      value = negative ? -Wide(magnitude) : Wide(magnitude);
    } else if (raw_.form == RawValue::Form::kString) {
      return fail(shown() + " is a JSON string; type " + typeName(type) + " takes a JSON number");
    } else if (raw_.form == RawValue::Form::kSigned || raw_.form == RawValue::Form::kUnsigned) {
      // A JSON number is refused for 64-bit kinds under ietf even when it would fit.
      if (isWide(type.Kind) && raw_.ietf && !raw_.fromText) {
        return fail(shown() + " is a JSON number; type " + typeName(type) + " (64 bits) takes a JSON string");
      }
      value = raw_.form == RawValue::Form::kSigned ? Wide(raw_.integer) : Wide(raw_.unsignedInteger);
    } else {
      return fail(shown() + " is not an integer (type " + typeName(type) + ")");
    }
    // Both checks are needed: a type without a Range passes inIntervals, so it is the built-in
    // bounds that refuse 300 for a uint8. They also ensure that the casts below lose nothing.
    const IntegerBounds& bounds = BuiltinBounds(type.Kind);
    if (value < bounds.min || value > bounds.max || !inIntervals(value, 0, type.Range)) {
      return outOfRange(type, shown());
    }
    LeafValue out{.kind = type.Kind};
    // The kind's signedness decides which field holds the number, so whoever reads the value must
    // choose the field by kind as well.
    if (isUnsigned(type.Kind)) {
      out.unsignedInteger = static_cast<uint64_t>(value);
    } else {
      out.integer = static_cast<int64_t>(value);
    }
    return out;
  }

  // Shows the type's own range or, when it has none, the built-in bounds of its integer kind, such
  // as 0..255 for uint8.
  base::Error outOfRange(const YangType& type, const std::string& shown) {
    std::string range = intervalsText(type.Range, type.Kind);
    if (range.empty() && IsIntegerKind(type.Kind)) {
      const IntegerBounds& bounds = BuiltinBounds(type.Kind);
      range = wideText(bounds.min) + ".." + wideText(bounds.max);
    }
    return fail(shown + " is outside the range " + range + " of type " + typeName(type));
  }

  // The accepted forms are first turned into text, so that parseDecimal alone decides about digits
  // and scale. JSON numbers are accepted only outside ietf.
  base::Result<LeafValue> readDecimal(const YangType& type) {
    std::string text;
    if (raw_.form == RawValue::Form::kString) {
      text = raw_.text;
    } else if (!raw_.ietf && raw_.form == RawValue::Form::kSigned) {
      text = std::to_string(raw_.integer);
    } else if (!raw_.ietf && raw_.form == RawValue::Form::kUnsigned) {
      text = std::to_string(raw_.unsignedInteger);
    } else if (!raw_.ietf && raw_.form == RawValue::Form::kDouble) {
      // parseDecimal knows no exponent, so a double is accepted only if its text is written
      // without one.
      text = base::FormatDouble(raw_.number);
    } else if (raw_.form == RawValue::Form::kSigned || raw_.form == RawValue::Form::kUnsigned ||
               raw_.form == RawValue::Form::kDouble) {
      return fail(shown() + " is a JSON number; type " + typeName(type) + " (decimal64) takes a JSON string");
    } else {
      return fail(shown() + " is not a decimal number (type " + typeName(type) + ")");
    }
    base::Result<int64_t> scaled = parseDecimal(text, type.FractionDigits, type);
    if (!scaled.ok()) return scaled.error();
    if (!inIntervals(*scaled, type.FractionDigits, type.Range)) {
      return fail(shown() + " is outside the range " + intervalsText(type.Range, type.Kind) + " of type " +
                  typeName(type));
    }
    // The integer means nothing without its scale: 314 with two fraction digits is 3.14.
    return LeafValue{.kind = TypeKind::kDecimal64, .fractionDigits = type.FractionDigits, .integer = *scaled};
  }

  base::Result<LeafValue> readBool(const YangType& type) {
    if (raw_.form == RawValue::Form::kBool) return LeafValue{.kind = TypeKind::kBool, .boolean = raw_.boolean};
    // Only these exact lower-case words count, and under ietf a JSON string is refused unless the
    // value came from plain text.
    if ((raw_.fromText || !raw_.ietf) && raw_.form == RawValue::Form::kString &&
        (raw_.text == "true" || raw_.text == "false")) {
      return LeafValue{.kind = TypeKind::kBool, .boolean = raw_.text == "true"};
    }
    return fail(shown() + " is not true or false (type " + typeName(type) + ")");
  }

  // Bits and instance identifiers return early, as length and patterns do not apply to them. The
  // result keeps the text as it was given, for binary the base64 and not the decoded bytes.
  base::Result<LeafValue> readText(const SchemaNode&, const YangType& type) {
    if (raw_.form != RawValue::Form::kString) return fail(shown() + " is not a JSON string (type " + typeName(type) + ")");
    const std::string_view text = raw_.text;
    LeafValue out{.kind = type.Kind, .text = text};
    if (type.Kind == TypeKind::kBits) return readBits(type, out);
    if (type.Kind == TypeKind::kInstanceIdentifier) {
      if (!text.starts_with('/')) return fail(shown() + " is not an instance identifier (type " + typeName(type) + ")");
      return out;
    }
    size_t length = 0;
    if (type.Kind == TypeKind::kBinary) {
      std::optional<std::string> bytes = base::Base64Decode(text);
      if (!bytes) return fail(shown() + " is not base64 (type " + typeName(type) + ")");
      // A binary's length counts decoded bytes, not characters: "AQID" has length 3. A string's
      // length counts code points.
      length = bytes->size();
    } else {
      length = base::CountCodePoints(text);
    }
    if (!inIntervals(length, 0, type.Length)) {
      // Lengths are whole numbers, so kUint64 is passed to have the bounds written without a
      // decimal point.
      return fail(shown() + " has length " + std::to_string(length) + ", outside the length " +
                  intervalsText(type.Length, TypeKind::kUint64) + " of type " + typeName(type));
    }
    if (type.Kind == TypeKind::kString) {
      // When there are POSIX patterns they replace the others as a whole, and compiledPatterns is
      // indexed in step with whichever list is chosen.
      const auto patterns = type.POSIXPattern.empty() ? type.Pattern : type.POSIXPattern;
      for (size_t i = 0; i < patterns.size(); ++i) {
        const re2::RE2& re = CompiledPattern(type.compiledPatterns[i], patterns[i]);
        if (!re.ok()) return fail("the pattern " + base::Quote(patterns[i]) + " of type " + typeName(type) + " is invalid");
        // The text must match each pattern from end to end, not just contain a match, as YANG's
        // patterns are anchored.
        if (!re2::RE2::FullMatch(text, re)) {
          if (quiet_) return fail("");
          return fail(shown() + " does not match the pattern " + base::Quote(patterns[i]) + " of type " + typeName(type));
        }
      }
    }
    return out;
  }

  base::Result<LeafValue> readEnum(const SchemaNode& leaf, const YangType& type) {
    if (raw_.form != RawValue::Form::kString) return fail(shown() + " is not a JSON string (type " + typeName(type) + ")");
    std::string_view module;
    std::string_view name = raw_.text;
    // Splits "module:name" at the first colon; without a colon the module stays empty.
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) {
      module = name.substr(0, colon);
      name = name.substr(colon + 1);
    }
    const bool identity = type.Kind == TypeKind::kIdentityref;
    // Under ietf an identity must name its module. The lookup without one serves only to tell the
    // writer which to add; if it finds no identity, the same lookup below fails as well and gives
    // the general message.
    if (identity && module.empty() && raw_.ietf && !raw_.fromText) {
      if (const EnumValue* value = model_.FindEnumValue(leaf, "", name); value != nullptr && !value->module.empty()) {
        return fail(shown() + " lacks its module: write the identity as \"" + std::string(value->module) + ":" +
                    std::string(name) + "\" (type " + typeName(type) + ")");
      }
    }
    const EnumValue* value = model_.FindEnumValue(leaf, identity ? module : std::string_view(), name);
    // The model's values of a leaf may mix identities, which have a module, with enumeration
    // values, which have none. As the lookup goes by leaf and not by type, the module must suit
    // the kind, and an identity must also derive from this type's base.
    const bool fits = value != nullptr && (identity ? !value->module.empty() && derived(type, name)
                                                    : value->module.empty() && module.empty());
    if (fits) return LeafValue{.kind = type.Kind, .enumValue = value};
    // In a quiet pass this returns before the list of allowed values is gathered.
    if (quiet_) return fail("");
    return fail(shown() + " is not " + (identity ? "an identity" : "a value") + " of type " + typeName(type) +
                (identity && type.IdentityBase != nullptr ? " (based on " + std::string(type.IdentityBase->Name) + ")"
                                                          : "") +
                "; allowed: " + allowed(leaf, type));
  }

  // Names of the type's bits separated by single blanks, none twice; "" sets none.
  base::Result<LeafValue> readBits(const YangType& type, const LeafValue& out) {
    std::vector<std::string_view> named;
    std::string_view rest = out.text;
    while (!rest.empty()) {
      const size_t blank = rest.find(' ');
      const std::string_view name = rest.substr(0, blank);
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      // A leading or doubled blank leaves an empty name, which is no identifier. A trailing blank
      // leaves no name at all: for "a b " the last round finds a blank with nothing behind it, and
      // without the second test the loop would simply end and accept the text.
      if (!isIdentifier(name) || (blank != std::string_view::npos && rest.empty())) {
        return fail(shown() + " is not a list of bit names separated by single blanks (type " + typeName(type) + ")");
      }
      if (std::none_of(type.Bits.begin(), type.Bits.end(), [&](const Bit& bit) { return bit.Name == name; })) {
        if (quiet_) return fail("");
        std::vector<std::string> names;
        for (const Bit& bit : type.Bits) names.emplace_back(bit.Name);
        return fail(shown() + " names " + base::Quote(name) + ", not a bit of type " + typeName(type) +
                    "; bits: " + (names.empty() ? "none known" : base::ListedNames(names)));
      }
      if (std::find(named.begin(), named.end(), name) != named.end()) {
        return fail(shown() + " names bit " + base::Quote(name) + " twice (type " + typeName(type) + ")");
      }
      named.push_back(name);
    }
    // The names stay in the order given; they are neither sorted nor rewritten.
    return out;
  }

  // Without an identity base there is nothing to compare with, so the name passes.
  static bool derived(const YangType& type, std::string_view name) {
    if (type.IdentityBase == nullptr) return true;
    for (const Identity& identity : type.IdentityBase->Values) {
      if (identity.Name == name) return true;
    }
    return false;
  }

  std::string allowed(const SchemaNode& leaf, const YangType& type) {
    std::vector<std::string> names;
    if (type.Kind == TypeKind::kIdentityref && type.IdentityBase != nullptr) {
      for (const Identity& identity : type.IdentityBase->Values) {
        // Looked up to get the module, so that the list shows identities in the "module:name" form
        // that ietf demands. The bare name is used when the lookup gives no module.
        const EnumValue* value = model_.FindEnumValue(leaf, "", identity.Name);
        names.push_back(value != nullptr && !value->module.empty()
                            ? std::string(value->module) + ":" + std::string(identity.Name)
                            : std::string(identity.Name));
      }
    } else {
      for (const EnumValue* value : model_.EnumValuesOf(leaf)) {
        // Values with a module are identities, which readEnum would refuse for an enumeration.
        if (value->module.empty()) names.emplace_back(value->name);
      }
    }
    return names.empty() ? "none known" : base::ListedNames(names);
  }

  const DataModel& model_;
  const RawValue& raw_;
  bool quiet_ = false;  // within a union's first pass: reasons are not written
};

}  // namespace

std::string DecimalText(int64_t scaled, uint8_t digits) {
  const std::string sign = scaled < 0 ? "-" : "";
  // Widened before the sign is dropped, because the lowest int64 has no positive counterpart in 64
  // bits.
  std::string text = wideText(scaled < 0 ? -Wide(scaled) : Wide(scaled));
  if (digits == 0) return sign + text;
  // Zeros are put in front until one digit stands before the point: -5 at two digits becomes
  // "005", then "-0.05".
  if (text.size() <= digits) text = std::string(digits + 1 - text.size(), '0') + text;
  const size_t point = text.size() - digits;
  return sign + text.substr(0, point) + "." + text.substr(point);
}

// The value_unsafe calls rely on the switch having established the element's type. Null, objects
// and arrays other than [null] leave form at its initial value.
RawValue RawJsonValue(simdjson::dom::element element, bool ietf) {
  RawValue raw;
  raw.ietf = ietf;
  switch (element.type()) {
    case simdjson::dom::element_type::STRING:
      raw.form = RawValue::Form::kString;
      // The string belongs to the simdjson parser, so a view of it is good only until that parser
      // parses again or is destroyed.
      raw.text = element.get_string().value_unsafe();
      break;
    case simdjson::dom::element_type::INT64:
      raw.form = RawValue::Form::kSigned;
      raw.integer = element.get_int64().value_unsafe();
      break;
    case simdjson::dom::element_type::UINT64:
      // simdjson reports integers as INT64 when they fit and uses UINT64 for larger ones, so a
      // small value for an unsigned leaf arrives as kSigned.
      raw.form = RawValue::Form::kUnsigned;
      raw.unsignedInteger = element.get_uint64().value_unsafe();
      break;
    case simdjson::dom::element_type::DOUBLE:
      raw.form = RawValue::Form::kDouble;
      raw.number = element.get_double().value_unsafe();
      break;
    case simdjson::dom::element_type::BOOL:
      raw.form = RawValue::Form::kBool;
      raw.boolean = element.get_bool().value_unsafe();
      break;
    case simdjson::dom::element_type::ARRAY: {
      simdjson::dom::array array = arrayOf(element);
      // The size is tested first, so that element 0 exists when it is taken.
      if (array.size() == 1 && array.at(0).value_unsafe().is_null()) raw.form = RawValue::Form::kEmpty;
      break;
    }
    default:
      break;
  }
  return raw;
}

std::string ShownValue(const RawValue& raw) {
  switch (raw.form) {
    case RawValue::Form::kString:
      return base::Quote(raw.text);
    case RawValue::Form::kSigned:
      return std::to_string(raw.integer);
    case RawValue::Form::kUnsigned:
      return std::to_string(raw.unsignedInteger);
    case RawValue::Form::kDouble:
      return base::FormatDouble(raw.number);
    case RawValue::Form::kBool:
      return raw.boolean ? "true" : "false";
    case RawValue::Form::kEmpty:
      return "[null]";
    case RawValue::Form::kOther:
      break;
  }
  return "the JSON value";
}

base::Result<LeafValue> ReadLeafValue(const DataModel& model, const SchemaNode& leaf, const RawValue& raw) {
  // read is handed the type by reference, so a leaf without one has to be turned away here.
  if (leaf.Type == nullptr) return base::InvalidArgumentError("the leaf has no type in the model");
  Reader reader(model, raw);
  return reader.read(leaf, *leaf.Type, 0);
}

namespace {

// Whether value, read back from its text, is a value of type (or of one of
// its members) with the same kind; the reasons when not.
std::optional<std::string> checkAgainst(const DataModel& model, const SchemaNode& leaf, const YangType& type,
                                        const LeafValue& value, const RawValue& raw, int chain) {
  // Unlike readUnion, this does not settle for the first member that can read the text. For a
  // string value "5" in a union of int8 and string, int8 is refused for its kind and the string
  // member accepts it.
  if (type.Kind == TypeKind::kUnion) {
    std::string reasons;
    for (const YangType* member : type.Type) {
      auto reason = checkAgainst(model, leaf, *member, value, raw, chain);
      if (!reason) return std::nullopt;
      reasons.append(reasons.empty() ? "" : "; ").append(*reason);
    }
    return ShownValue(raw) + " matches no member of the union type " + std::string(type.Name) + " (" + reasons + ")";
  }
  // Followed before kinds are compared, because a value read through a leafref carries the
  // target's kind.
  if (type.Kind == TypeKind::kLeafref) {
    const SchemaNode* target = LeafrefTarget(leaf, type.Path);
    if (target == nullptr || target->Type == nullptr || chain >= DataModel::kMaxLeafrefChain) {
      return "the leafref path " + std::string(type.Path) + " names no leaf";
    }
    return checkAgainst(model, *target, *target->Type, value, raw, chain + 1);
  }
  if (type.Kind != value.kind) return ShownValue(raw) + " is not a value of type " + std::string(type.Name);
  // The type is neither a union nor a leafref by now, so this read applies just the rules of one
  // kind. Its result is dropped; only whether it succeeds counts.
  Reader reader(model, raw);
  base::Result<LeafValue> read = reader.read(leaf, type, chain);
  if (!read.ok()) return read.error().message();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> CheckLeafValue(const DataModel& model, const SchemaNode& leaf, const LeafValue& value) {
  if (leaf.Type == nullptr) return "the leaf has no type in the model";
  // A typed value is checked by reading its text form back as its own kind:
  // one set of rules for every way a value arrives.
  RawValue raw{.fromText = true};
  // Declared outside the switch so that it outlives the check, as raw.text may refer to it.
  const std::string text = LeafValueText(value);
  switch (value.kind) {
    case TypeKind::kEmpty:
      raw.form = RawValue::Form::kEmpty;
      break;
    case TypeKind::kBool:
      raw.form = RawValue::Form::kBool;
      raw.boolean = value.boolean;
      break;
    default:
      // Numbers travel as text too: a uint8 of 5 is read back from "5", which readInteger allows
      // because fromText is set.
      raw.form = RawValue::Form::kString;
      raw.text = text;
  }
  return checkAgainst(model, leaf, *leaf.Type, value, raw, 0);
}

}  // namespace yang
