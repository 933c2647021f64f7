/*
 * Checks a record and what lies below it against the schema, gathering problems instead of
 * stopping at the first. ValidateRecord finds the schema node by the record's type name and folds
 * the result into one error; Validate returns the list itself. The Validator walks the fields of
 * each record, descends into containers and list members, and passes scalar leaves to check, which
 * follows unions and leafrefs until it reaches a type it can test directly.
 */
#include "platform/yang/validate.h"

#include <re2/re2.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/base/quote.h"
#include "platform/base/utf8.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/internal/compiledPattern.h"
#include "platform/yang/internal/integerBounds.h"
#include "platform/yang/internal/leafrefTarget.h"
#include "platform/yang/recordType.h"
#include "platform/yang/scalar.h"

namespace yang {

// No errors give a default Error, which reads as success; a single one is returned unchanged, code
// included. Several are joined with ", " under one invalid-argument error, so their own codes are
// not kept.
base::Error ErrorList::AsError() const {
  if (errors_.empty()) return {};
  if (errors_.size() == 1) return errors_.front();
  std::string message;
  for (const base::Error& error : errors_) message.append(message.empty() ? "" : ", ").append(error.message());
  return base::InvalidArgumentError(std::move(message));
}

namespace {

using Wide = WideInteger;
// Leafrefs may point at leafrefs; a cycle in a broken document must not hang us.
constexpr int kMaxLeafrefChain = 32;

Wide pow10(uint8_t digits) {
  Wide result = 1;
  for (uint8_t i = 0; i < digits; ++i) result *= 10;
  return result;
}

bool atLeast(Wide value, const Number& bound) {
  if (bound.Kind == NumberKind::kMin) return true;
  if (bound.Kind == NumberKind::kMax) return false;
  const Wide magnitude = bound.Value;
  // The value is scaled up because dividing the bound would round: 1.5 is stored as Value 15 with
  // FractionDigits 1, and 2 passes because 20 >= 15. The magnitude is widened before it is
  // negated, since negating a uint64_t wraps.
  return value * pow10(bound.FractionDigits) >= (bound.Kind == NumberKind::kNegative ? -magnitude : magnitude);
}

bool atMost(Wide value, const Number& bound) {
  if (bound.Kind == NumberKind::kMax) return true;
  if (bound.Kind == NumberKind::kMin) return false;
  const Wide magnitude = bound.Value;
  return value * pow10(bound.FractionDigits) <= (bound.Kind == NumberKind::kNegative ? -magnitude : magnitude);
}

bool inIntervals(Wide value, std::span<const Interval> intervals) {
  if (intervals.empty()) return true;
  for (const Interval& interval : intervals) {
    // One matching interval is enough. With 1..4 and 10..20, 12 passes on the second while 7 fails
    // both.
    if (atLeast(value, interval.Min) && atMost(value, interval.Max)) return true;
  }
  return false;
}




class Validator {
 public:
  // The cast gives null when the record passed in is not a ValidatedRecord; enumeration then
  // reports each nonzero value as having no known type.
  explicit Validator(const GeneratedRecord& root) : types_(dynamic_cast<const ValidatedRecord*>(&root)) {}

  void record(const SchemaNode& node, const GeneratedRecord& record) {
    for (const FieldInfo& field : record.recordType().fields()) {
      const SchemaNode* child = node.Child(field.path);
      if (child == nullptr) {
        errors.Add(
            base::InvalidArgumentError(DataPath(node) + ": field " + std::string(field.name) + " has no schema node"));
        continue;
      }
      switch (field.form) {
        case FieldForm::kContainer:
          // An absent container is null and ends the descent here. The explicit this is needed
          // because the parameter record hides the method.
          if (const GeneratedRecord* inner = field.container->Get(record)) this->record(*child, *inner);
          break;
        case FieldForm::kKeyedList:
          list(*child, field, record);
          break;
        case FieldForm::kEnumeration:
          enumeration(*child, field.enumeration->Get(record));
          break;
        case FieldForm::kScalar:
          if (auto value = field.scalar->Get(record)) {
            if (!child->Type) {
              errors.Add(base::InvalidArgumentError(DataPath(*child) + ": the node has no type"));
            } else if (auto problem = check(*child, *child->Type, *value, 0)) {
              errors.Add(base::InvalidArgumentError(DataPath(*child) + ": " + *problem));
            }
          }
          break;
      }
    }
  }

  ErrorList errors;

 private:
  void list(const SchemaNode& node, const FieldInfo& field, const GeneratedRecord& parent) {
    const size_t size = field.list->Size(parent);
    if (node.ListAttr != nullptr && (size < node.ListAttr->MinElements || size > node.ListAttr->MaxElements)) {
      errors.Add(base::InvalidArgumentError(DataPath(node) + ": " + std::to_string(size) + " entries, outside " +
                                            std::to_string(node.ListAttr->MinElements) + ".." +
                                            std::to_string(node.ListAttr->MaxElements)));
    }
    field.list->ForEach(parent, [&](const ScalarValue& key, const GeneratedRecord& member) {
      const FieldInfo* keyField = member.recordType().Find(node.Key);
      std::optional<ScalarValue> own;
      // Variants holding different alternatives compare unequal, so an int64_t 5 and a uint64_t 5
      // count as a mismatch in the comparison below.
      if (keyField != nullptr && keyField->form == FieldForm::kScalar) own = keyField->scalar->Get(member);
      if (!own) {
        errors.Add(
            base::InvalidArgumentError(DataPath(node) + ": the member under " + ValueText(key) + " has no key value"));
      } else if (*own != key) {
        errors.Add(base::InvalidArgumentError(DataPath(node) + ": the member under " + ValueText(key) +
                                              " has the key " + ValueText(*own)));
      }
      // Runs after a key problem too, so one pass also reports what is wrong deeper in the member.
      record(node, member);
    });
  }

  void enumeration(const SchemaNode& leaf, int64_t value) {
    // Zero is accepted before any lookup, so it needs neither a known type nor a registry row.
    if (value == 0) return;
    const std::string path = DataPath(leaf);
    const auto* entry = types_ == nullptr ? nullptr : &types_->EnumTypeMap();
    // With entry null the iterator is only a placeholder: the || below stops before comparing it.
    auto types = entry == nullptr ? EnumTypes::const_iterator() : entry->find(path);
    if (entry == nullptr || types == entry->end()) {
      errors.Add(base::InvalidArgumentError(path + ": no enumeration type is known for the leaf"));
      return;
    }
    std::string names;
    for (const EnumType& type : types->second) {
      if (type.Registry != nullptr) {
        auto rows = type.Registry->find(type.Name);
        // One type that holds the value is enough; names is used only when none does.
        if (rows != type.Registry->end() && rows->second.contains(value)) return;
      }
      names.append(names.empty() ? "" : " or ").append(type.Name);
    }
    errors.Add(base::InvalidArgumentError(path + ": " + std::to_string(value) + " is not a value of " + names));
  }

  // What is wrong with value as a value of type, or nothing.
  std::optional<std::string> check(const SchemaNode& leaf, const YangType& type, const ScalarValue& value,
                                   int chain) {
    if (type.Kind == TypeKind::kUnion) {
      // The first member that accepts the value settles it, and the members' own complaints are
      // dropped. A union is not a leafref step, so chain is passed on unchanged.
      for (const YangType* member : type.Type) {
        if (!check(leaf, *member, value, chain)) return std::nullopt;
      }
      return ValueText(value) + " matches no member of the union " + std::string(type.Name);
    }
    if (type.Kind == TypeKind::kLeafref) {
      const SchemaNode* target = LeafrefTarget(leaf, type.Path);
      if (target == nullptr || target->Type == nullptr) return "the leafref target " + std::string(type.Path) + " is missing";
      // chain starts at 0, so 32 leafrefs in a row are followed and the 33rd is refused.
      if (chain >= kMaxLeafrefChain) return "leafrefs chain deeper than " + std::to_string(kMaxLeafrefChain);
      // The target replaces the leaf as well as the type, because a further relative path has to
      // be resolved from there.
      return check(*target, *target->Type, value, chain + 1);
    }
    if (IsIntegerKind(type.Kind)) return checkInteger(type, value);
    if (type.Kind == TypeKind::kBool) {
      if (!std::holds_alternative<bool>(value)) return ValueText(value) + " is not a boolean";
      return std::nullopt;
    }
    if (type.Kind == TypeKind::kString || type.Kind == TypeKind::kBinary) {
      const auto* text = std::get_if<std::string_view>(&value);
      if (text == nullptr) return ValueText(value) + " is not a text";
      // A string's length is counted in code points, a binary's in bytes: "é" in UTF-8 counts 1 as
      // a string and 2 as a binary.
      const size_t length = type.Kind == TypeKind::kString ? base::CountCodePoints(*text) : text->size();
      if (!inIntervals(length, type.Length)) {
        return ValueText(value) + " has length " + std::to_string(length) + ", outside the lengths of type " +
               std::string(type.Name);
      }
      if (type.Kind == TypeKind::kString) return checkPatterns(type, *text);
    }
    return std::nullopt;
  }

  std::optional<std::string> checkInteger(const YangType& type, const ScalarValue& value) {
    Wide number = 0;
    if (const auto* signedValue = std::get_if<int64_t>(&value)) number = *signedValue;
    else if (const auto* unsignedValue = std::get_if<uint64_t>(&value)) number = *unsignedValue;
    else return ValueText(value) + " is not an integer";
    const IntegerBounds& bounds = BuiltinBounds(type.Kind);
    // The built-in limits hold even when the type has no Range: 300 fails for a uint8, whose
    // maximum is 255.
    if (number < bounds.min || number > bounds.max || !inIntervals(number, type.Range)) {
      return ValueText(value) + " is outside the range of type " + std::string(type.Name);
    }
    return std::nullopt;
  }

  std::optional<std::string> checkPatterns(const YangType& type, std::string_view text) {
    // POSIX patterns carry their own anchors; XSD patterns match whole texts.
    const bool posix = !type.POSIXPattern.empty();
    const auto patterns = posix ? type.POSIXPattern : type.Pattern;
    for (size_t i = 0; i < patterns.size(); ++i) {
      // Slot i belongs to pattern i of the list chosen above, the same list FinishType sized the
      // slots by.
      const re2::RE2& re = CompiledPattern(type.compiledPatterns[i], patterns[i]);
      if (!re.ok()) return "the pattern " + base::Quote(patterns[i]) + " is invalid: " + re.error();
      // The text has to match every pattern, so the first mismatch ends the loop. For the XSD
      // pattern [a-z]+ and the text a1, FullMatch fails where PartialMatch would accept the a.
      if (posix ? !re2::RE2::PartialMatch(text, re) : !re2::RE2::FullMatch(text, re)) {
        return base::Quote(text) + " does not match the pattern " + base::Quote(patterns[i]);
      }
    }
    return std::nullopt;
  }

  const ValidatedRecord* types_;
};

}  // namespace

ErrorList Validate(const SchemaNode& node, const GeneratedRecord& record, std::span<const ValidateOption>) {
  Validator validator(record);
  validator.record(node, record);
  // errors is a member, so a plain return would copy it; the validator is not used again.
  return std::move(validator.errors);
}

base::Error ValidateRecord(const SchemaTree& tree, const GeneratedRecord& record,
                           std::span<const ValidateOption> opts) {
  const std::string_view name = record.recordType().name();
  const SchemaNode* node = tree.Find(name);
  if (node == nullptr) return base::UnknownError("could not find schema for type " + std::string(name));
  return Validate(*node, record, opts).AsError();
}

}  // namespace yang
