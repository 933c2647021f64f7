#pragma once

// For generated bindings (and test records written like them): the
// declarations a record is written in. The library reads records through
// recordType.h.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/yang/enumeration.h"
#include "platform/yang/keyedList.h"
#include "platform/yang/recordType.h"

// How a generated record declares itself. The record is a plain struct deriving
// from yang::ValidatedRecord (a generated one from yang::BoundRecord, which
// supplies Validate and EnumTypeMap) and from yang::KeyedListMember for list
// members; its fields take one of four forms:
//   container      std::unique_ptr<Child>                       (absent = not present)
//   keyed list     yang::KeyedList<Key, Member>                 (Key std::string or an integer type)
//   enumeration    E, a yang::GeneratedEnum                     (0 = unset)
//   other leaf     std::optional<T>, T std::string, bool or a fixed-width integer
// Its recordType() returns one function-local static table built from member
// pointers, the fields in the record's field order:
//
//   const yang::RecordType& OpenconfigInterfaces_Interfaces_Interface_Config::recordType() const {
//     using Self = OpenconfigInterfaces_Interfaces_Interface_Config;
//     static const yang::RecordType kType = yang::MakeRecordType<Self>(
//         "OpenconfigInterfaces_Interfaces_Interface_Config",
//         {yang::Field("Description", "description", "openconfig-interfaces", &Self::Description),
//          yang::Field("Mtu", "mtu", "openconfig-interfaces", &Self::Mtu),
//          yang::Field("Type", "type", "openconfig-interfaces", &Self::Type)});
//     return kType;
//   }
//
// Field's arguments are the C++ field name, the "path" (the child's YANG name)
// and the "module" metadata; all three must be string literals (or otherwise
// outlive the table). A field of another record type does not compile.

namespace yang {

template <typename T>
concept ScalarFieldType =
    std::same_as<T, std::string> || std::same_as<T, bool> || std::same_as<T, int8_t> ||
    std::same_as<T, int16_t> || std::same_as<T, int32_t> || std::same_as<T, int64_t> ||
    std::same_as<T, uint8_t> || std::same_as<T, uint16_t> || std::same_as<T, uint32_t> ||
    std::same_as<T, uint64_t>;

// A field row that belongs to record type Self; MakeRecordType<Self> takes only these.
template <typename Self>
struct FieldOf {
  FieldInfo info;
};

namespace detail {

template <ScalarFieldType T>
constexpr ScalarKind ScalarKindOf() {
  if constexpr (std::same_as<T, std::string>) return ScalarKind::kString;
  else if constexpr (std::same_as<T, bool>) return ScalarKind::kBool;
  else if constexpr (std::same_as<T, int8_t>) return ScalarKind::kInt8;
  else if constexpr (std::same_as<T, int16_t>) return ScalarKind::kInt16;
  else if constexpr (std::same_as<T, int32_t>) return ScalarKind::kInt32;
  else if constexpr (std::same_as<T, int64_t>) return ScalarKind::kInt64;
  else if constexpr (std::same_as<T, uint8_t>) return ScalarKind::kUint8;
  else if constexpr (std::same_as<T, uint16_t>) return ScalarKind::kUint16;
  else if constexpr (std::same_as<T, uint32_t>) return ScalarKind::kUint32;
  else return ScalarKind::kUint64;
}

template <ScalarFieldType T>
ScalarValue ToScalar(const T& value) {
  if constexpr (std::same_as<T, std::string>) return std::string_view(value);
  else if constexpr (std::same_as<T, bool>) return value;
  else if constexpr (std::is_signed_v<T>) return static_cast<int64_t>(value);
  else return static_cast<uint64_t>(value);
}

// value holds the alternative ToScalar<T> produces and fits T.
template <ScalarFieldType T>
T FromScalar(const ScalarValue& value) {
  if constexpr (std::same_as<T, std::string>) return std::string(std::get<std::string_view>(value));
  else if constexpr (std::same_as<T, bool>) return std::get<bool>(value);
  else if constexpr (std::is_signed_v<T>) return static_cast<T>(std::get<int64_t>(value));
  else return static_cast<T>(std::get<uint64_t>(value));
}

template <typename Self, typename Child>
class ContainerField final : public ContainerAccess {
 public:
  explicit ContainerField(std::unique_ptr<Child> Self::*member) : member_(member) {}
  const GeneratedRecord* Get(const GeneratedRecord& parent) const override {
    return (static_cast<const Self&>(parent).*member_).get();
  }
  GeneratedRecord* Get(GeneratedRecord& parent) const override {
    return (static_cast<Self&>(parent).*member_).get();
  }
  GeneratedRecord& Ensure(GeneratedRecord& parent) const override {
    std::unique_ptr<Child>& child = static_cast<Self&>(parent).*member_;
    if (!child) child = std::make_unique<Child>();
    return *child;
  }

 private:
  std::unique_ptr<Child> Self::*member_;
};

template <typename Self, typename Key, typename Member>
class ListField final : public ListAccess {
 public:
  using List = KeyedList<Key, Member>;
  explicit ListField(List Self::*member) : member_(member) {}

  ScalarKind KeyKind() const override { return ScalarKindOf<Key>(); }
  size_t Size(const GeneratedRecord& parent) const override {
    return (static_cast<const Self&>(parent).*member_).size();
  }
  GeneratedRecord* Find(GeneratedRecord& parent, const ScalarValue& key) const override {
    return (static_cast<Self&>(parent).*member_).Find(keyOf(key));
  }
  std::pair<GeneratedRecord*, bool> Ensure(GeneratedRecord& parent, const ScalarValue& key) const override {
    return (static_cast<Self&>(parent).*member_).Emplace(keyOf(key));
  }
  void ForEach(const GeneratedRecord& parent,
               const std::function<void(const ScalarValue&, const GeneratedRecord&)>& visit) const override {
    for (const auto& [key, member] : static_cast<const Self&>(parent).*member_) visit(ToScalar(key), member);
  }

 private:
  static typename List::KeyArg keyOf(const ScalarValue& key) {
    if constexpr (std::same_as<Key, std::string>) return std::get<std::string_view>(key);
    else return FromScalar<Key>(key);
  }

  List Self::*member_;
};

template <typename Self, typename E>
class EnumField final : public EnumAccess {
 public:
  explicit EnumField(E Self::*member) : member_(member) {}
  int64_t Get(const GeneratedRecord& record) const override {
    return static_cast<int64_t>(static_cast<const Self&>(record).*member_);
  }
  void Set(GeneratedRecord& record, int64_t value) const override {
    static_cast<Self&>(record).*member_ = static_cast<E>(value);
  }

 private:
  E Self::*member_;
};

template <typename Self, typename T>
class ScalarField final : public ScalarAccess {
 public:
  explicit ScalarField(std::optional<T> Self::*member) : member_(member) {}
  ScalarKind Kind() const override { return ScalarKindOf<T>(); }
  std::optional<ScalarValue> Get(const GeneratedRecord& record) const override {
    const std::optional<T>& field = static_cast<const Self&>(record).*member_;
    if (!field) return std::nullopt;
    return ToScalar(*field);
  }
  void Set(GeneratedRecord& record, const ScalarValue& value) const override {
    std::optional<T>& field = static_cast<Self&>(record).*member_;
    if constexpr (std::same_as<T, std::string>) {
      // Assigning in place keeps the string's buffer when a value is set again.
      if (field) field->assign(std::get<std::string_view>(value));
      else field.emplace(std::get<std::string_view>(value));
    } else {
      field = FromScalar<T>(value);
    }
  }

 private:
  std::optional<T> Self::*member_;
};

inline FieldInfo fieldRow(std::string_view name, std::string_view path, std::string_view module, FieldForm form) {
  FieldInfo info;
  info.name = name;
  info.path = path;
  info.module = module;
  info.form = form;
  return info;
}

}  // namespace detail

// A container field.
template <typename Self, typename Child>
  requires std::derived_from<Child, GeneratedRecord>
FieldOf<Self> Field(std::string_view name, std::string_view path, std::string_view module,
                    std::unique_ptr<Child> Self::*member) {
  FieldInfo info = detail::fieldRow(name, path, module, FieldForm::kContainer);
  info.container = std::make_shared<detail::ContainerField<Self, Child>>(member);
  return {std::move(info)};
}

// A keyed-list field.
template <typename Self, ListKeyType Key, typename Member>
  requires std::derived_from<Member, GeneratedRecord>
FieldOf<Self> Field(std::string_view name, std::string_view path, std::string_view module,
                    KeyedList<Key, Member> Self::*member) {
  FieldInfo info = detail::fieldRow(name, path, module, FieldForm::kKeyedList);
  info.list = std::make_shared<detail::ListField<Self, Key, Member>>(member);
  return {std::move(info)};
}

// An enumeration leaf.
template <typename Self, GeneratedEnum E>
FieldOf<Self> Field(std::string_view name, std::string_view path, std::string_view module, E Self::*member) {
  FieldInfo info = detail::fieldRow(name, path, module, FieldForm::kEnumeration);
  info.enumeration = std::make_shared<detail::EnumField<Self, E>>(member);
  return {std::move(info)};
}

// Any other leaf.
template <typename Self, ScalarFieldType T>
FieldOf<Self> Field(std::string_view name, std::string_view path, std::string_view module,
                    std::optional<T> Self::*member) {
  FieldInfo info = detail::fieldRow(name, path, module, FieldForm::kScalar);
  info.scalar = std::make_shared<detail::ScalarField<Self, T>>(member);
  return {std::move(info)};
}

// The RecordType of Self from its fields' rows.
template <typename Self>
  requires std::derived_from<Self, GeneratedRecord>
RecordType MakeRecordType(std::string_view name, std::initializer_list<FieldOf<Self>> fields) {
  std::vector<FieldInfo> rows;
  rows.reserve(fields.size());
  for (const FieldOf<Self>& field : fields) rows.push_back(field.info);
  return RecordType(name, std::move(rows));
}

}  // namespace yang
