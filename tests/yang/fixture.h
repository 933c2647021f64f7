/*
 * Declares record structs that mirror the schema tree: a container is a unique_ptr, a list a
 * KeyedList, a leaf an optional, and an enum leaf a plain enum whose zero means unset. The Record
 * base routes the virtual calls to each struct's static Table() and to the shared Tree() and
 * Types(). Generic code can thus work on a record without knowing its type.
 */
#pragma once

// A small interfaces-like model, declared the way generated bindings declare
// theirs, with its schema document written out by hand.

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/yang/field.h"
#include "platform/yang/schemaTree.h"
#include "platform/yang/validate.h"

namespace fixture {

// The schema document as JSON text, and gzip'd.
std::string_view SchemaJson();
// Takes arbitrary text, so tests can also compress small or broken documents of their own.
std::string Gzip(std::string_view text);
// The tree loaded once from Gzip(SchemaJson()).
const yang::SchemaTree& Tree();

enum E_TestIf_InterfaceType : int64_t {
  // Value-initialized fields start here, and Registry() has no name for it.
  TestIf_InterfaceType_UNSET = 0,
  TestIf_InterfaceType_ethernetCsmacd = 1,
  TestIf_InterfaceType_softwareLoopback = 2,
};
enum E_TestIf_OperStatus : int64_t {
  TestIf_OperStatus_UNSET = 0,
  // Starts at 2, leaving 1 as a number that is positive but not registered.
  TestIf_OperStatus_UP = 2,
  TestIf_OperStatus_DOWN = 3,
};
const yang::EnumRegistry& Registry();
const yang::EnumTypes& Types();
// Does nothing when called; it matters just whether overload resolution finds a match. An int64_t
// does not convert implicitly to an enum, so plain integers find none.
inline void IsYangEnum(E_TestIf_InterfaceType) {}
inline void IsYangEnum(E_TestIf_OperStatus) {}
// The argument is unused because one registry covers both enums; its type selects the overload.
inline const yang::EnumRegistry& EnumMap(E_TestIf_InterfaceType) { return Registry(); }
inline const yang::EnumRegistry& EnumMap(E_TestIf_OperStatus) { return Registry(); }
std::string String(E_TestIf_InterfaceType value);
std::string String(E_TestIf_OperStatus value);

// What every generated record answers, shared here instead of repeated.
template <typename Self>
struct Record : yang::ValidatedRecord {
  // Self is still incomplete when it names Record<Self> as its base. The call compiles because the
  // body is instantiated later, when Table() is known.
  const yang::RecordType& recordType() const override { return Self::Table(); }
  // Checks against the fixture's tree, so the first call may also load it.
  base::Error Validate(std::span<const yang::ValidateOption> opts) const override {
    return yang::ValidateRecord(Tree(), *this, opts);
  }
  const yang::EnumTypes& EnumTypeMap() const override { return Types(); }
};

struct TestIf_Interfaces_Interface_Config final : Record<TestIf_Interfaces_Interface_Config> {
  std::optional<int64_t> Delta;
  std::optional<std::string> Description;
  std::optional<bool> Enabled;
  std::optional<std::string> Label;
  std::optional<uint16_t> Mtu;
  std::optional<std::string> Name;
  std::optional<int8_t> Offset;
  std::optional<uint64_t> Speed;
  // The braces matter: without them an enum member would start with an indeterminate value instead
  // of unset.
  E_TestIf_InterfaceType Type{};
  static const yang::RecordType& Table();
};

struct TestIf_Interfaces_Interface_State final : Record<TestIf_Interfaces_Interface_State> {
  std::optional<uint64_t> InOctets;
  E_TestIf_OperStatus OperStatus{};
  static const yang::RecordType& Table();
};

struct TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config final
    : Record<TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config> {
  std::optional<uint32_t> Index;
  static const yang::RecordType& Table();
};

struct TestIf_Interfaces_Interface_Subinterfaces_Subinterface final
    : Record<TestIf_Interfaces_Interface_Subinterfaces_Subinterface>,
      yang::KeyedListMember {
  // Null means the container is absent, which differs from a container that is present but has no
  // leaves set.
  std::unique_ptr<TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config> Config;
  // Repeats the key under which the parent list files this member; NewListMember fills it in on
  // creation.
  std::optional<uint32_t> Index;
  static const yang::RecordType& Table();
  base::Result<std::map<std::string, std::any>> ListKeyMap() const override;
};

struct TestIf_Interfaces_Interface_Subinterfaces final : Record<TestIf_Interfaces_Interface_Subinterfaces> {
  // The list's key type must match the optional's value type in the member, here uint32_t, since
  // NewListMember stores the key in that field.
  yang::KeyedList<uint32_t, TestIf_Interfaces_Interface_Subinterfaces_Subinterface> Subinterface;
  static const yang::RecordType& Table();
};

struct TestIf_Interfaces_Interface final : Record<TestIf_Interfaces_Interface>, yang::KeyedListMember {
  std::unique_ptr<TestIf_Interfaces_Interface_Config> Config;
  std::optional<std::string> Name;
  std::unique_ptr<TestIf_Interfaces_Interface_State> State;
  std::unique_ptr<TestIf_Interfaces_Interface_Subinterfaces> Subinterfaces;
  static const yang::RecordType& Table();
  base::Result<std::map<std::string, std::any>> ListKeyMap() const override;
};

struct TestIf_Interfaces final : Record<TestIf_Interfaces> {
  yang::KeyedList<std::string, TestIf_Interfaces_Interface> Interface;
  static const yang::RecordType& Table();
};

struct Device final : Record<Device> {
  std::unique_ptr<TestIf_Interfaces> Interfaces;
  static const yang::RecordType& Table();
};

// A record whose type the schema does not know.
struct Stray final : Record<Stray> {
  std::optional<std::string> Name;
  static const yang::RecordType& Table();
};

}  // namespace fixture
