#pragma once

#include <any>
#include <map>
#include <span>
#include <string>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/yang/enumeration.h"
#include "platform/yang/options.h"

namespace yang {

class RecordType;

// The base of every generated record: a plain struct whose static RecordType
// tells the library its name and fields (see field.h for how a record
// declares itself). Records carry no locks; one task at a time uses a tree.
class GeneratedRecord {
 public:
  virtual ~GeneratedRecord() = default;
  // Marks the type as a generated record; does nothing.
  void IsYangRecord() const {}
  // The record's type: the same object for every record of one type.
  virtual const RecordType& recordType() const = 0;
};

// A record that can check itself against its package's schema tree and that
// knows its package's enumeration types. Every record of a binding is one.
class ValidatedRecord : public GeneratedRecord {
 public:
  // A generated record has it from yang::BoundRecord (binding.h): it fails
  // with "could not find schema for type <name>" before the package's Init
  // and otherwise is yang::ValidateRecord against its start-up tree.
  virtual base::Error Validate(std::span<const ValidateOption> opts) const = 0;
  // The package's EnumTypes: the same map for every record of the package.
  virtual const EnumTypes& EnumTypeMap() const = 0;
};

// A member record of a keyed list (derive from both ValidatedRecord and this).
class KeyedListMember {
 public:
  virtual ~KeyedListMember() = default;
  // Key leaf YANG name -> key value (a copy), or "nil value for key <Field>"
  // when the key field is unset. See yang::ListKeyMapOf.
  virtual base::Result<std::map<std::string, std::any>> ListKeyMap() const = 0;
};

}  // namespace yang
