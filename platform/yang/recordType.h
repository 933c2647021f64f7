#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/yang/record.h"
#include "platform/yang/scalar.h"

namespace yang {

// Type-erased access to one field of a record, one interface per value form.
// yang::Field (field.h) makes them from member pointers; the library calls
// them only with records of the type that declared the field.

// A container: std::unique_ptr<Child>, absent = not present.
class ContainerAccess {
 public:
  virtual ~ContainerAccess() = default;
  virtual const GeneratedRecord* Get(const GeneratedRecord& parent) const = 0;
  virtual GeneratedRecord* Get(GeneratedRecord& parent) const = 0;
  // The child, created empty when absent.
  virtual GeneratedRecord& Ensure(GeneratedRecord& parent) const = 0;
};

// A keyed list: yang::KeyedList<Key, Member>, Key text or integer.
// Keys passed in hold the alternative that KeyKind() implies (string_view for
// kString, int64_t for signed, uint64_t for unsigned kinds) and fit its range.
class ListAccess {
 public:
  virtual ~ListAccess() = default;
  virtual ScalarKind KeyKind() const = 0;
  virtual size_t Size(const GeneratedRecord& parent) const = 0;
  // The member under key, or nullptr.
  virtual GeneratedRecord* Find(GeneratedRecord& parent, const ScalarValue& key) const = 0;
  // The member under key, created empty (its key field unset) when absent,
  // and whether it was created.
  virtual std::pair<GeneratedRecord*, bool> Ensure(GeneratedRecord& parent, const ScalarValue& key) const = 0;
  // Calls visit(key, member) for every member in key order.
  virtual void ForEach(const GeneratedRecord& parent,
                       const std::function<void(const ScalarValue&, const GeneratedRecord&)>& visit) const = 0;
};

// An enumeration leaf: an `enum E : int64_t`, 0 = unset.
class EnumAccess {
 public:
  virtual ~EnumAccess() = default;
  virtual int64_t Get(const GeneratedRecord& record) const = 0;
  virtual void Set(GeneratedRecord& record, int64_t value) const = 0;
};

// Any other leaf: std::optional<T>, absent = unset. Values passed to Set hold
// the alternative that Kind() implies and fit its range.
class ScalarAccess {
 public:
  virtual ~ScalarAccess() = default;
  virtual ScalarKind Kind() const = 0;
  // The value (a string_view points into the record), or nullopt when unset.
  virtual std::optional<ScalarValue> Get(const GeneratedRecord& record) const = 0;
  virtual void Set(GeneratedRecord& record, const ScalarValue& value) const = 0;
};

enum class FieldForm : uint8_t { kContainer, kKeyedList, kEnumeration, kScalar };

// One row of a record's field table. The texts must outlive the RecordType
// (generated code passes string literals). Exactly one access is set, the one
// that form names.
struct FieldInfo {
  std::string_view name;  // the C++ field name, "Mtu"
  std::string_view path;  // the child's YANG name relative to the record, "mtu"
  std::string_view module;  // the module defining the child, "openconfig-interfaces"
  FieldForm form = FieldForm::kScalar;
  std::shared_ptr<const ContainerAccess> container;
  std::shared_ptr<const ListAccess> list;
  std::shared_ptr<const EnumAccess> enumeration;
  std::shared_ptr<const ScalarAccess> scalar;
};

// The name and field table of one record type (see field.h for MakeRecordType).
class RecordType {
 public:
  RecordType(std::string_view name, std::vector<FieldInfo> fields);

  // The record type name, equal to its schema node's "structname".
  std::string_view name() const { return name_; }
  std::span<const FieldInfo> fields() const { return fields_; }
  // The field whose "path" is path, or nullptr.
  const FieldInfo* Find(std::string_view path) const;

 private:
  std::string_view name_;
  std::vector<FieldInfo> fields_;
};

}  // namespace yang
