/*
 * Supplies the hand-written model that the tests run on: a schema document, the tree loaded from
 * it, the enum tables and one field table per record. The document travels from SchemaJson()
 * through Gzip() and yang::LoadSchema into Tree(), while records reach their field tables through
 * Table(). The shared tables and the tree are function-local statics, built on first use and then
 * handed out by reference, so initialization order between source files does not matter. A change
 * to a leaf usually has to be made in the JSON, the struct and its Table() together.
 */
#include "tests/yang/fixture.h"

#include <libdeflate.h>

#include <cstdlib>
#include <iostream>

#include "platform/yang/listMember.h"

namespace fixture {

// Each Dir key repeats the Name of its node, because the loader refuses a node filed under another
// name. The structname values repeat the names given to MakeRecordType below, so a record and its
// node can be matched by name. Limits are kept small enough to step over in a test: mtu runs from
// 68 to 9216, subinterface takes at most 2 elements, and offset runs from -10 to 10, since Kind 1
// on its Min marks the stored 10 as negative.
std::string_view SchemaJson() {
  // The config container's children are deliberately not in name order, so
  // lookups go through the name index.
  static constexpr std::string_view kJson = R"json({
  "Name": "device", "Kind": 1,
  "Annotation": {"schemapath": "/", "structname": "Device", "isFakeRoot": true},
  "Dir": {
    "interfaces": {
      "Name": "interfaces", "Kind": 1,
      "Prefix": {"Name": "tif", "Source": {"Keyword": "prefix", "HasArgument": true, "Argument": "tif"}},
      "Annotation": {"schemapath": "/test-if/interfaces", "structname": "TestIf_Interfaces"},
      "Dir": {
        "interface": {
          "Name": "interface", "Kind": 1, "Key": "name",
          "ListAttr": {"MinElements": 0, "MaxElements": 18446744073709551615, "OrderedBy": null},
          "Annotation": {"schemapath": "/test-if/interfaces/interface", "structname": "TestIf_Interfaces_Interface"},
          "Augmented": [{
            "Name": "/tif:interfaces/tif:interface", "Description": "extra leaves", "Kind": 1, "Config": 0,
            "Prefix": {"Name": "tifx"},
            "Dir": {"extra": {"Name": "extra", "Kind": 0, "Type": {"Name": "string", "Kind": 18}}}
          }],
          "Dir": {
            "name": {"Name": "name", "Kind": 0, "Type": {"Name": "leafref", "Kind": 17, "Path": "../config/name"}},
            "config": {
              "Name": "config", "Kind": 1,
              "Exts": [{"Keyword": "oc-ext:telemetry-on-change", "HasArgument": false, "Argument": ""}],
              "Annotation": {"schemapath": "/test-if/interfaces/interface/config",
                             "structname": "TestIf_Interfaces_Interface_Config"},
              "Dir": {
                "name": {"Name": "name", "Kind": 0, "Type": {"Name": "string", "Kind": 18}},
                "mtu": {"Name": "mtu", "Kind": 0, "Type": {"Name": "uint16", "Kind": 6,
                        "Range": [{"Min": {"Kind": 0, "Value": 68}, "Max": {"Kind": 0, "Value": 9216}}]}},
                "description": {"Name": "description", "Kind": 0, "Type": {"Name": "string", "Kind": 18,
                        "Length": [{"Min": {"Kind": 0, "Value": 0}, "Max": {"Kind": 0, "Value": 12}}],
                        "Pattern": ["[a-zé ]*"], "POSIXPattern": ["^[a-zé ]*$"]}},
                "enabled": {"Name": "enabled", "Kind": 0, "Default": "true", "Type": {"Name": "boolean", "Kind": 11}},
                "type": {"Name": "type", "Kind": 0, "Mandatory": 1, "Type": {"Name": "identityref", "Kind": 15,
                        "IdentityBase": {"Name": "interface-type",
                                         "Values": [{"Name": "ethernetCsmacd"}, {"Name": "softwareLoopback"}]}}},
                "offset": {"Name": "offset", "Kind": 0, "Type": {"Name": "int8", "Kind": 1,
                        "Range": [{"Min": {"Kind": 1, "Value": 10}, "Max": {"Kind": 0, "Value": 10}}]}},
                "speed": {"Name": "speed", "Kind": 0, "Type": {"Name": "counter64", "Kind": 8, "Units": "bits"}},
                "delta": {"Name": "delta", "Kind": 0, "Type": {"Name": "int64", "Kind": 4}},
                "label": {"Name": "label", "Kind": 0, "Type": {"Name": "label-type", "Kind": 19, "Type": [
                        {"Name": "string", "Kind": 18, "Pattern": ["[a-z]+"]},
                        {"Name": "string", "Kind": 18, "Pattern": ["[0-9]+"]}]}}
              }
            },
            "state": {
              "Name": "state", "Kind": 1, "Config": 2,
              "Annotation": {"schemapath": "/test-if/interfaces/interface/state",
                             "structname": "TestIf_Interfaces_Interface_State"},
              "Dir": {
                "oper-status": {"Name": "oper-status", "Kind": 0, "Type": {"Name": "enumeration", "Kind": 14, "Enum": {}}},
                "in-octets": {"Name": "in-octets", "Kind": 0, "Type": {"Name": "counter64", "Kind": 8}}
              }
            },
            "subinterfaces": {
              "Name": "subinterfaces", "Kind": 1,
              "Annotation": {"schemapath": "/test-if/interfaces/interface/subinterfaces",
                             "structname": "TestIf_Interfaces_Interface_Subinterfaces"},
              "Dir": {
                "subinterface": {
                  "Name": "subinterface", "Kind": 1, "Key": "index",
                  "ListAttr": {"MinElements": 0, "MaxElements": 2, "OrderedBy": {"Name": "user"}},
                  "Annotation": {"schemapath": "/test-if/interfaces/interface/subinterfaces/subinterface",
                                 "structname": "TestIf_Interfaces_Interface_Subinterfaces_Subinterface"},
                  "Dir": {
                    "index": {"Name": "index", "Kind": 0, "Type": {"Name": "leafref", "Kind": 17, "Path": "../config/index"}},
                    "config": {
                      "Name": "config", "Kind": 1,
                      "Annotation": {"schemapath": "/test-if/interfaces/interface/subinterfaces/subinterface/config",
                                     "structname": "TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config"},
                      "Dir": {"index": {"Name": "index", "Kind": 0, "Type": {"Name": "uint32", "Kind": 7,
                              "Range": [{"Min": {"Kind": 0, "Value": 0}, "Max": {"Kind": 0, "Value": 4094}}]}}}
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
})json";
  // The view stays valid for the whole run because it points into a string literal.
  return kJson;
}

// Wraps text in a gzip stream, the form LoadSchema expects, so that tests can write their
// documents as plain JSON.
std::string Gzip(std::string_view text) {
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
  // The bound is the worst-case output size for this input length, so the compressor cannot run
  // out of room, even when a short text grows through the gzip header and trailer.
  std::string out(libdeflate_gzip_compress_bound(compressor, text.size()), '\0');
  // The compressor returns the number of bytes it wrote. Without the shrink, the unused zero bytes
  // would follow the stream, and the loader reports bytes after the stream as an error.
  out.resize(libdeflate_gzip_compress(compressor, text.data(), text.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

// Loads the tree once and shares it between the tests and Record::Validate. The static shared_ptr
// keeps the tree alive, so the reference and the node pointers taken from it remain usable between
// tests.
const yang::SchemaTree& Tree() {
  static const std::shared_ptr<yang::SchemaTree> kTree = [] {
    auto tree = yang::LoadSchema(Gzip(SchemaJson()));
    // Tree() returns a reference and has no way to report an error, so a broken fixture document
    // prints the loader's message and stops the whole test program.
    if (!tree.ok()) {
      std::cerr << "fixture schema: " << tree.error().message() << "\n";
      std::abort();
    }
    return *tree;
  }();
  return *kTree;
}

// Maps an enum type name to its numbers, and each number to a name with a second string, which is
// the module for the identity values and empty for the enumeration. Zero has no entry in either
// enum because it stands for unset, and OperStatus has none for 1, so both numbers read as out of
// range there.
const yang::EnumRegistry& Registry() {
  static const yang::EnumRegistry kRegistry = {
      {"E_TestIf_InterfaceType",
       {{1, {"ethernetCsmacd", "test-if-types"}}, {2, {"softwareLoopback", "test-if-types"}}}},
      {"E_TestIf_OperStatus", {{2, {"UP", ""}}, {3, {"DOWN", ""}}}},
  };
  return kRegistry;
}

// The type name passed here must match a Registry() key exactly. Otherwise even a listed value
// would come back as the out-of-range text.
std::string String(E_TestIf_InterfaceType value) { return yang::EnumText(value, "E_TestIf_InterfaceType", Registry()); }
std::string String(E_TestIf_OperStatus value) { return yang::EnumText(value, "E_TestIf_OperStatus", Registry()); }

// Maps the schema path of a leaf to the enum type that holds its values. The paths leave out the
// module: the config node has the schemapath /test-if/interfaces/interface/config, but its type
// leaf is listed here as /interfaces/interface/config/type.
const yang::EnumTypes& Types() {
  // The lambdas capture nothing and cast the plain number back to its enum so that the matching
  // String() overload is chosen. The cast is defined for every int64_t because the enums fix
  // int64_t as their underlying type. Storing the address of Registry() works because it refers to
  // a static object.
  static const yang::EnumTypes kTypes = {
      {"/interfaces/interface/config/type",
       {{"E_TestIf_InterfaceType", &Registry(), [](int64_t v) { return String(E_TestIf_InterfaceType(v)); }}}},
      {"/interfaces/interface/state/oper-status",
       {{"E_TestIf_OperStatus", &Registry(), [](int64_t v) { return String(E_TestIf_OperStatus(v)); }}}},
  };
  return kTypes;
}

// Shared by the fields of every table below, and equal to the first segment of the schemapath
// values in the document, as in /test-if/interfaces.
constexpr std::string_view kModule = "test-if";

// Ties each member to its leaf: the C++ name, the YANG name, the module and a pointer to the
// member. The pointer lets generic code reach a field without knowing the struct. A field left out
// here would exist in C++ but be missing from the record's description.
const yang::RecordType& TestIf_Interfaces_Interface_Config::Table() {
  using Self = TestIf_Interfaces_Interface_Config;
  // Built once per record type, so repeated calls return the same object. Entries are sorted by
  // C++ name, from Delta to Type, although the schema lists name first.
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces_Interface_Config",
      {yang::Field("Delta", "delta", kModule, &Self::Delta),
       yang::Field("Description", "description", kModule, &Self::Description),
       yang::Field("Enabled", "enabled", kModule, &Self::Enabled),
       yang::Field("Label", "label", kModule, &Self::Label),
       yang::Field("Mtu", "mtu", kModule, &Self::Mtu),
       yang::Field("Name", "name", kModule, &Self::Name),
       yang::Field("Offset", "offset", kModule, &Self::Offset),
       yang::Field("Speed", "speed", kModule, &Self::Speed),
       yang::Field("Type", "type", kModule, &Self::Type)});
  return kType;
}

const yang::RecordType& TestIf_Interfaces_Interface_State::Table() {
  using Self = TestIf_Interfaces_Interface_State;
  // The two names can differ by more than case: InOctets is in-octets in the schema, so the YANG
  // name has to be spelled out.
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces_Interface_State", {yang::Field("InOctets", "in-octets", kModule, &Self::InOctets),
                                            yang::Field("OperStatus", "oper-status", kModule, &Self::OperStatus)});
  return kType;
}

const yang::RecordType& TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config::Table() {
  using Self = TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config;
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config",
      {yang::Field("Index", "index", kModule, &Self::Index)});
  return kType;
}

// Lists the key leaf index beside the config container, which holds an index of its own. In the
// schema the outer one is a leafref to ../config/index, so both are separate fields and can hold
// different values.
const yang::RecordType& TestIf_Interfaces_Interface_Subinterfaces_Subinterface::Table() {
  using Self = TestIf_Interfaces_Interface_Subinterfaces_Subinterface;
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces_Interface_Subinterfaces_Subinterface",
      {yang::Field("Config", "config", kModule, &Self::Config), yang::Field("Index", "index", kModule, &Self::Index)});
  return kType;
}

base::Result<std::map<std::string, std::any>> TestIf_Interfaces_Interface_Subinterfaces_Subinterface::ListKeyMap()
    const {
  // The lower-case name becomes the key in the returned map, and the C++ name appears in the
  // error. An unset Index gives "nil value for key Index", while an Index of 0 gives a map with
  // one entry.
  return yang::ListKeyMapOf(Index, "index", "Index");
}

const yang::RecordType& TestIf_Interfaces_Interface_Subinterfaces::Table() {
  using Self = TestIf_Interfaces_Interface_Subinterfaces;
  // The one field here is a whole keyed list, registered through the same Field call as a leaf or
  // a container.
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces_Interface_Subinterfaces",
      {yang::Field("Subinterface", "subinterface", kModule, &Self::Subinterface)});
  return kType;
}

const yang::RecordType& TestIf_Interfaces_Interface::Table() {
  using Self = TestIf_Interfaces_Interface;
  // Mixes the kinds of member a record can have: Name is a leaf, while the other three are child
  // records held by pointer.
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces_Interface",
      {yang::Field("Config", "config", kModule, &Self::Config), yang::Field("Name", "name", kModule, &Self::Name),
       yang::Field("State", "state", kModule, &Self::State),
       yang::Field("Subinterfaces", "subinterfaces", kModule, &Self::Subinterfaces)});
  return kType;
}

base::Result<std::map<std::string, std::any>> TestIf_Interfaces_Interface::ListKeyMap() const {
  // The result carries a copy of Name, so later changes to the member do not reach a map already
  // returned.
  return yang::ListKeyMapOf(Name, "name", "Name");
}

const yang::RecordType& TestIf_Interfaces::Table() {
  using Self = TestIf_Interfaces;
  // The field name Interface matches the list name that NewListMember is given in the tests, while
  // interface is the name of the schema node.
  static const yang::RecordType kType = yang::MakeRecordType<Self>(
      "TestIf_Interfaces", {yang::Field("Interface", "interface", kModule, &Self::Interface)});
  return kType;
}

const yang::RecordType& Device::Table() {
  using Self = Device;
  // Device is the root record: its name is the structname of the schema's fake root, so
  // Tree().Find("Device") returns the root node.
  static const yang::RecordType kType =
      yang::MakeRecordType<Self>("Device", {yang::Field("Interfaces", "interfaces", kModule, &Self::Interfaces)});
  return kType;
}

// Stray has a proper field table, but no node in SchemaJson() carries its name as structname.
// Adding one would take away the case it exists for.
const yang::RecordType& Stray::Table() {
  using Self = Stray;
  static const yang::RecordType kType =
      yang::MakeRecordType<Self>("Stray", {yang::Field("Name", "name", kModule, &Self::Name)});
  return kType;
}

}  // namespace fixture
