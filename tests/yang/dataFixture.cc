/*
 * Builds one shared model for the data tree tests and turns short texts into calls on the library.
 * The schema text is compressed, loaded and joined with the enum tables and module roots into a
 * model that is made on first use and then kept for the whole run. Paths written as text become
 * gNMI path messages, and JSON is merged into a tree with its violations flattened to one string,
 * so a test can compare a whole outcome with one literal. Tests share the model but bring their
 * own trees, which keeps their data apart.
 */
#include "tests/yang/dataFixture.h"

#include <memory>

#include "platform/yang/schemaTree.h"
#include "tests/yang/fixture.h"

namespace datafixture {

namespace {

// Tests quote this text's limits in their expected messages, so a change here changes them too.
// The list pair has two keys in the order a, b and takes at most 3 entries; step keeps user order
// and needs at least 1; item has a single string key. Their maximum of 18446744073709551615 is the
// largest 64-bit unsigned value. Key a of pair is a leafref to ../config/a, so the two must agree.
// The mandatory leaves are weight in config, up in state and peer in the conditional tunnel.
constexpr std::string_view kSchema = R"json({
  "Name": "device", "Kind": 1,
  "Annotation": {"schemapath": "/", "structname": "Device", "isFakeRoot": true},
  "Dir": {
    "types": {
      "Name": "types", "Kind": 1, "Prefix": {"Name": "tt"},
      "Annotation": {"schemapath": "/test-types/types", "structname": "Types"},
      "Dir": {
        "i8": {"Name": "i8", "Type": {"Name": "int8", "Kind": 1}},
        "i16": {"Name": "i16", "Type": {"Name": "small", "Kind": 2,
                "Range": [{"Min": {"Kind": 1, "Value": 100}, "Max": {"Value": 100}}]}},
        "i32": {"Name": "i32", "Type": {"Name": "int32", "Kind": 3}},
        "i64": {"Name": "i64", "Type": {"Name": "int64", "Kind": 4}},
        "u8": {"Name": "u8", "Type": {"Name": "uint8", "Kind": 5}},
        "u16": {"Name": "u16", "Type": {"Name": "gaps", "Kind": 6,
                "Range": [{"Min": {"Value": 1}, "Max": {"Value": 10}}, {"Min": {"Value": 20}, "Max": {"Value": 30}}]}},
        "u32": {"Name": "u32", "Type": {"Name": "uint32", "Kind": 7}},
        "u64": {"Name": "u64", "Type": {"Name": "counter64", "Kind": 8}},
        "dec": {"Name": "dec", "Type": {"Name": "percent", "Kind": 12, "FractionDigits": 2,
                "Range": [{"Min": {"Kind": 1, "Value": 1000, "FractionDigits": 2},
                           "Max": {"Value": 1000, "FractionDigits": 2}}]}},
        "word": {"Name": "word", "Type": {"Name": "word-type", "Kind": 18,
                 "Length": [{"Min": {"Value": 2}, "Max": {"Value": 5}}],
                 "Pattern": ["^[a-zé]+$"], "POSIXPattern": ["^[a-zé]+$"]}},
        "flag": {"Name": "flag", "Type": {"Name": "boolean", "Kind": 11}},
        "marker": {"Name": "marker", "Type": {"Name": "empty", "Kind": 13}},
        "blob": {"Name": "blob", "Type": {"Name": "binary", "Kind": 9,
                 "Length": [{"Min": {"Value": 1}, "Max": {"Value": 3}}]}},
        "perms": {"Name": "perms", "Type": {"Name": "mode-bits", "Kind": 10,
                  "Bit": [{"Name": "read"}, {"Name": "write", "Position": 1}, {"Name": "execute", "Position": 4}]}},
        "color": {"Name": "color", "Type": {"Name": "enumeration", "Kind": 14}},
        "kind": {"Name": "kind", "Type": {"Name": "identityref", "Kind": 15,
                 "IdentityBase": {"Name": "link", "Values": [{"Name": "ethernet"}, {"Name": "loopback"}]}}},
        "either": {"Name": "either", "Type": {"Name": "color-or-level", "Kind": 19, "Type": [
                   {"Name": "enumeration", "Kind": 14},
                   {"Name": "uint8", "Kind": 5, "Range": [{"Min": {"Value": 0}, "Max": {"Value": 7}}]}]}},
        "where": {"Name": "where", "Type": {"Name": "instance-identifier", "Kind": 16}},
        "owner": {"Name": "owner", "Type": {"Name": "leafref", "Kind": 17, "Path": "/things/pair/a"}},
        "tags": {"Name": "tags", "ListAttr": {"MaxElements": 18446744073709551615},
                 "Type": {"Name": "word-type", "Kind": 18, "Length": [{"Min": {"Value": 2}, "Max": {"Value": 5}}]}},
        "extra": {"Name": "extra", "Kind": 1, "Prefix": {"Name": "tx"},
                  "Annotation": {"schemapath": "/test-types/types/extra", "structname": "Types_Extra"},
                  "Dir": {"note": {"Name": "note", "Prefix": {"Name": "tx"}, "Type": {"Name": "string", "Kind": 18}}}}
      }
    },
    "things": {
      "Name": "things", "Kind": 1, "Prefix": {"Name": "th"},
      "Annotation": {"schemapath": "/test-things/things", "structname": "Things"},
      "Dir": {
        "pair": {
          "Name": "pair", "Kind": 1, "Key": "a b", "ListAttr": {"MaxElements": 3},
          "Annotation": {"schemapath": "/test-things/things/pair", "structname": "Things_Pair"},
          "Dir": {
            "a": {"Name": "a", "Type": {"Name": "leafref", "Kind": 17, "Path": "../config/a"}},
            "b": {"Name": "b", "Type": {"Name": "uint8", "Kind": 5}},
            "config": {"Name": "config", "Kind": 1,
                       "Annotation": {"schemapath": "/test-things/things/pair/config", "structname": "Things_Pair_Config"},
                       "Dir": {
                         "a": {"Name": "a", "Type": {"Name": "string", "Kind": 18}},
                         "note": {"Name": "note", "Type": {"Name": "string", "Kind": 18}},
                         "weight": {"Name": "weight", "Mandatory": 1, "Type": {"Name": "uint8", "Kind": 5}}
                       }},
            "state": {"Name": "state", "Kind": 1, "Config": 2,
                      "Annotation": {"schemapath": "/test-things/things/pair/state", "structname": "Things_Pair_State"},
                      "Dir": {"hits": {"Name": "hits", "Type": {"Name": "counter64", "Kind": 8}},
                              "up": {"Name": "up", "Mandatory": 1, "Type": {"Name": "boolean", "Kind": 11}}}},
            "tunnel": {"Name": "tunnel", "Kind": 1, "Conditional": true,
                       "Annotation": {"schemapath": "/test-things/things/pair/tunnel", "structname": "Things_Pair_Tunnel"},
                       "Dir": {"peer": {"Name": "peer", "Mandatory": 1, "Type": {"Name": "string", "Kind": 18}}}}
          }
        },
        "step": {
          "Name": "step", "Kind": 1, "Key": "id",
          "ListAttr": {"MinElements": 1, "MaxElements": 18446744073709551615, "OrderedBy": {"Name": "user"}},
          "Annotation": {"schemapath": "/test-things/things/step", "structname": "Things_Step"},
          "Dir": {"id": {"Name": "id", "Type": {"Name": "uint32", "Kind": 7}},
                  "text": {"Name": "text", "Type": {"Name": "string", "Kind": 18}}}
        },
        "item": {
          "Name": "item", "Kind": 1, "Key": "name", "ListAttr": {"MaxElements": 18446744073709551615},
          "Annotation": {"schemapath": "/test-things/things/item", "structname": "Things_Item"},
          "Dir": {"name": {"Name": "name", "Type": {"Name": "string", "Kind": 18}},
                  "size": {"Name": "size", "Type": {"Name": "uint32", "Kind": 7}}}
        }
      }
    }
  }
})json";

// Maps the subtree at each path to the module that owns its nodes. The entry for /types/extra lies
// inside /types and overrides it from there down, so JSON members need a qualifier at that inner
// boundary as well as at the top level.
constexpr yang::ModuleRoot kModules[] = {
    {"/things", "test-things"},
    {"/types", "test-types"},
    {"/types/extra", "test-extra"},
};

// Enum values by type name, then by number, each with its name and module. The module is what
// turns the stored loopback into "test-types:loopback" in encoded JSON. The tunnel value belongs
// to another module and is not among the identities the schema lists under link.
const yang::EnumRegistry& registry() {
  // A local static is built on the first call and stays at one address, which matters because
  // types() stores pointers to it.
  static const yang::EnumRegistry table = {
      {"E_Color", {{1, {"RED", ""}}, {2, {"GREEN", ""}}, {3, {"BLUE", ""}}}},
      {"E_Link", {{1, {"ethernet", "test-types"}}, {2, {"loopback", "test-types"}}, {3, {"tunnel", "test-other"}}}},
  };
  return table;
}

// Ties schema paths to the enum types their values come from. A new enumeration or identityref
// leaf in the schema text needs a row here too. The union leaf /types/either has one for its
// enumeration member; its uint8 member needs none.
const yang::EnumTypes& types() {
  static const yang::EnumTypes table = {
      {"/types/color", {{"E_Color", &registry(), nullptr}}},
      {"/types/either", {{"E_Color", &registry(), nullptr}}},
      {"/types/kind", {{"E_Link", &registry(), nullptr}}},
  };
  return table;
}

}  // namespace

const yang::DataModel& Model() {
  // Declared before the model so that it is built first and, since statics are destroyed in
  // reverse order, outlives it. The loader takes compressed bytes, hence the Gzip call on the
  // plain text.
  static const std::shared_ptr<yang::SchemaTree> schema = [] {
    auto loaded = yang::LoadSchema(fixture::Gzip(kSchema));
    // A mistake in the schema text ends the test program at the first use of the model, since no
    // test could give a meaningful result without it.
    if (!loaded.ok()) std::abort();
    return *loaded;
  }();
  static const yang::DataModel model(*schema, types(), kModules);
  return model;
}

// Splits the text at slashes, one path element per step. Leading, doubled and trailing slashes add
// no element, so both "" and "/" give an empty path, which stands for the root. A slash also ends
// a step inside brackets, so key values must not contain one.
gnmi::Path Path(std::string_view text) {
  gnmi::Path path;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '/') {
      ++at;
      continue;
    }
    gnmi::PathElem& elem = *path.add_elem();
    // The last step has no slash after it; find then returns npos, and the minimum cuts that to
    // the end of the text.
    const size_t end = std::min(text.find('/', at), text.size());
    std::string_view step = text.substr(at, end - at);
    at = end;
    const size_t bracket = step.find('[');
    // Without a bracket the position is npos and substr takes the whole step as the name.
    elem.set_name(std::string(step.substr(0, bracket)));
    // Each round reads one [key=value] group. In "pair[a=x][b=1]" the first has its bracket at 4,
    // equals sign at 6 and closing bracket at 8, giving a and x; the search from 5 then finds the
    // next bracket at 9, giving b and 1. A bracket without an equals sign or a closing bracket is
    // not handled, so paths must be well formed.
    for (size_t open = bracket; open != std::string_view::npos; open = step.find('[', open + 1)) {
      const size_t equals = step.find('=', open);
      const size_t close = step.find(']', equals);
      (*elem.mutable_key())[std::string(step.substr(open + 1, equals - open - 1))] =
          std::string(step.substr(equals + 1, close - equals - 1));
    }
  }
  return path;
}

// An empty result means that nothing was refused. A non-empty one does not mean that the tree is
// unchanged, because valid members beside a refused one are still stored. Tests that need replace
// mode call yang::DecodeJson themselves.
std::string Decode(yang::DataTree& tree, std::string_view path, std::string_view json,
                   const yang::DataDecodeOptions& options) {
  std::string text;
  for (const yang::Violation& violation :
       yang::DecodeJson(tree, gnmi::Path(), Path(path), json, yang::DecodeMode::kMerge, options)) {
    text.append(text.empty() ? "" : "\n").append(violation.Text());
  }
  return text;
}

}  // namespace datafixture
