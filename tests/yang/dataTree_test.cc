// The data tree's shapes: lists keyed by several leaves, their order and
// index, mutation at paths, stamps and removals, and validation of what the
// tree holds as a whole.

#include <gtest/gtest.h>

#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"
#include "platform/yang/dataValidate.h"
#include "tests/yang/dataFixture.h"

namespace {

using datafixture::Decode;
using datafixture::Model;
using datafixture::Path;

// Tells three outcomes apart: a path the model rejects gives "error: " and the message, a valid
// path with no data gives "absent", and otherwise the node's JSON is returned. The result must be
// checked before it is dereferenced, and the pointer inside it before the node is used. The
// default path encodes the whole tree.
std::string encode(const yang::DataTree& tree, std::string_view path = "/") {
  base::Result<const yang::Node*> node = tree.Find(gnmi::Path(), Path(path));
  if (!node.ok()) return "error: " + node.error().message();
  if (*node == nullptr) return "absent";
  return yang::EncodeJsonTree(tree, **node);
}

// Joins violations just as Decode does, for those that come from validation, updates or replace
// mode, so expected texts look the same everywhere.
std::string texts(const yang::Violations& violations) {
  std::string text;
  for (const yang::Violation& violation : violations) text.append(text.empty() ? "" : "\n").append(violation.Text());
  return text;
}

// Shows the order of a list's entries as their keys, separated by spaces. It reads the first child
// of each entry, relying on the tree keeping key leaves ahead of the others. For a list with
// several keys only the first would show, so it is used on item and step.
std::string names(const yang::DataTree& tree, std::string_view list) {
  std::string out;
  base::Result<const yang::Node*> node = tree.Find(gnmi::Path(), Path(list));
  if (!node.ok() || *node == nullptr) return "none";
  for (const yang::Node& entry : (*node)->children()) {
    out.append(out.empty() ? "" : " ").append(yang::LeafValueText(entry.children().begin()->value()));
  }
  return out;
}

TEST(DataTreeTest, MultiKeyListsFoundByEveryKey) {
  yang::DataTree tree(Model());
  // The second entry gives b before a, and the entries arrive out of key order. Neither may affect
  // the stored form, which the next check compares in full.
  ASSERT_EQ(Decode(tree, "/things", R"({"pair":[
      {"a":"x","b":2,"config":{"a":"x","weight":1}},
      {"b":1,"a":"x","config":{"a":"x","weight":2}},
      {"a":"w","b":9}]})"),
            "");
  // Keys first, in the order the list names them; entries in key order.
  EXPECT_EQ(encode(tree, "/things"),
            R"({"test-things:pair":[{"a":"w","b":9},{"a":"x","b":1,"config":{"a":"x","weight":2}},)"
            R"({"a":"x","b":2,"config":{"a":"x","weight":1}}]})");
  // Both x entries have a weight, so the value 2 proves that the lookup used key b as well as key
  // a.
  EXPECT_EQ(encode(tree, "/things/pair[a=x][b=1]/config/weight"), "2");
  // Well-formed keys that match no entry are a normal answer, not an error, unlike the missing,
  // out-of-range and unknown cases below.
  EXPECT_EQ(encode(tree, "/things/pair[a=x][b=3]"), "absent");
  const yang::Node* list = tree.root().Child("things")->Child("pair");
  ASSERT_NE(list, nullptr);
  const yang::SchemaNode& pair = list->schema();
  // Key values go in the order the list names its keys, each parsed by its own leaf's type, so "2"
  // becomes a uint8 rather than a string.
  const yang::LeafValue keys[] = {*yang::ParseLeafValue(Model(), *pair.Child("a"), "x"),
                                  *yang::ParseLeafValue(Model(), *pair.Child("b"), "2")};
  ASSERT_NE(tree.Entry(*list, keys), nullptr);
  EXPECT_EQ(list->size(), 3u);

  // Find leads to a single node, so each list step on the way needs all of its keys. FindAll is
  // the call that accepts a partial set.
  base::Result<const yang::Node*> missingKey = tree.Find(gnmi::Path(), Path("/things/pair[a=x]/config"));
  ASSERT_FALSE(missingKey.ok());
  EXPECT_EQ(missingKey.error().message(), "/things/pair[a=x]: the key b is missing");
  base::Result<const yang::Node*> badKey = tree.Find(gnmi::Path(), Path("/things/pair[a=x][b=300]"));
  ASSERT_FALSE(badKey.ok());
  EXPECT_EQ(badKey.error().message(), "/things/pair[a=x][b=300]: the key b: \"300\" is outside the range 0..255 of type uint8");
  base::Result<const yang::Node*> unknown = tree.Find(gnmi::Path(), Path("/things/nothing"));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().code(), base::Code::kNotFound);
}

TEST(DataTreeTest, EntriesWithoutKeysOrTwiceAreViolations) {
  yang::DataTree tree(Model());
  // One bad entry does not stop the decoding, so both faults are reported. The first entry can
  // only be named by the list's path, since without b it has no complete key; the duplicate is
  // named by its keys.
  EXPECT_EQ(Decode(tree, "/things", R"({"pair":[{"a":"x"},{"a":"y","b":1},{"a":"y","b":1,"config":{"note":"n"}}]})"),
            "/things/pair: a list entry lacks its key b\n"
            "/things/pair[a=y][b=1]: a second entry with the same key");
  EXPECT_EQ(Decode(tree, "/things", R"({"pair":{"a":"x"}})"), "/things/pair: expected a JSON array of the list's entries");
  // The unknown member is refused but pair beside it is still stored. Its config/a of "other"
  // passes the decoding, because agreement with the key is left to validation, checked next.
  EXPECT_EQ(Decode(tree, "/things", R"({"nothing":1,"pair":[{"a":"z","b":1,"config":{"a":"other","weight":1}}]})"),
            "/things/nothing: no such node in the model");
  // The key leaf's own leaf must agree with the key (a leafref key).
  EXPECT_EQ(texts(yang::ValidateTree(tree)),
            "/things/pair[a=z][b=1]/config/a: holds \"other\" but the entry's key a is \"z\"");
}

TEST(DataTreeTest, SystemOrderIsNaturalKeyOrderAndUserOrderIsTheData) {
  yang::DataTree tree(Model());
  // Digits inside names compare as numbers, so if_2 comes before if_10, where plain text order
  // would put if_10 first.
  ASSERT_EQ(Decode(tree, "/things", R"({"item":[{"name":"if_10"},{"name":"if_2"},{"name":"if_1"},{"name":"eth"}]})"),
            "");
  EXPECT_EQ(names(tree, "/things/item"), "eth if_1 if_2 if_10");
  // A long list arriving in reverse is sorted once, and still found by key.
  std::string reversed = R"({"item":[)";
  // Builds x300 down to x1, the exact opposite of the stored order. The comma follows each entry
  // but the last, where i is 1.
  for (int i = 300; i > 0; --i) {
    reversed += R"({"name":"x)";
    reversed += std::to_string(i);
    reversed += i > 1 ? R"("},)" : R"("}]})";
  }
  ASSERT_EQ(Decode(tree, "/things", reversed), "");
  const std::string sorted = names(tree, "/things/item");
  // The merge keeps the four earlier entries, so they must still lead the list, with the 300 new
  // ones sorted in after them.
  EXPECT_TRUE(sorted.starts_with("eth if_1 if_2 if_10 x1 x2 x3 ")) << sorted.substr(0, 80);
  EXPECT_TRUE(sorted.ends_with(" x299 x300")) << sorted;
  EXPECT_EQ(encode(tree, "/things/item[name=x150]"), R"({"test-things:name":"x150"})");
  ASSERT_EQ(Decode(tree, "/things", R"({"step":[{"id":30},{"id":4},{"id":200}]})"), "");
  // In a user-ordered list an update leaves an entry where it is: 4 stays second although it comes
  // first here. The new entry 1 goes to the end instead of being sorted in.
  ASSERT_EQ(Decode(tree, "/things", R"({"step":[{"id":4,"text":"again"},{"id":1}]})"), "");
  EXPECT_EQ(names(tree, "/things/step"), "30 4 200 1");
}

TEST(DataTreeTest, IndexedListsStayConsistentThroughRemovals) {
  yang::DataTree tree(Model());
  std::string json = R"({"item":[)";
  // Each size equals the number in the entry's name, so a lookup that lands on the wrong entry
  // after a removal shows up as a wrong size.
  for (int i = 0; i < 40; ++i) {
    if (i > 0) json += ",";
    json += R"({"name":"n)";
    json += std::to_string(i);
    json += R"(","size":)";
    json += std::to_string(i);
    json += "}";
  }
  json += "]}";
  ASSERT_EQ(Decode(tree, "/things", json), "");
  // First, middle and last entries go; every other entry is still found by key.
  for (const char* name : {"n0", "n17", "n39", "n38", "n18"}) {
    base::Result<bool> removed = tree.Delete(gnmi::Path(), Path(std::string("/things/item[name=") + name + "]"));
    ASSERT_TRUE(removed.ok() && *removed) << name;
  }
  // Deleting an entry that is already gone succeeds and returns false, which tells it apart from
  // an error.
  EXPECT_FALSE(*tree.Delete(gnmi::Path(), Path("/things/item[name=n17]")));
  int found = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string path = "/things/item[name=n" + std::to_string(i) + "]/size";
    const std::string value = encode(tree, path);
    // Removed entries are skipped here; the count of 40 - 5 = 35 below makes sure that no others
    // are missing.
    if (value == "absent") continue;
    EXPECT_EQ(value, std::to_string(i)) << path;
    ++found;
  }
  EXPECT_EQ(found, 35);
  EXPECT_EQ(tree.root().Child("things")->Child("item")->size(), 35u);
  EXPECT_EQ(names(tree, "/things/item").substr(0, 11), "n1 n2 n3 n4");
}

TEST(DataTreeTest, ReplaceDeleteAndSetLeafWithStampsAndRemovals) {
  yang::DataTree tree(Model());
  // Turned on before the first write, so that the removals below are kept until TakeRemovals
  // collects them.
  tree.RecordRemovals(true);
  ASSERT_EQ(Decode(tree, "/things", R"({"item":[{"name":"a","size":1},{"name":"b","size":2}]})"), "");
  // The whole decode counts as one version although it creates two entries with four leaves.
  const uint64_t loaded = tree.Version();
  EXPECT_EQ(loaded, 1u);

  // Writing what is there changes nothing, so no version passes.
  ASSERT_EQ(Decode(tree, "/things/item[name=a]/size", "1"), "");
  EXPECT_EQ(tree.Version(), loaded);

  // SetLeaf returns an error object that tests as false on success, hence ASSERT_FALSE here and
  // EXPECT_TRUE for the refused rename below.
  yang::LeafValue size{.kind = yang::TypeKind::kUint32, .unsignedInteger = 7};
  ASSERT_FALSE(tree.SetLeaf(gnmi::Path(), Path("/things/item[name=b]/size"), size));
  EXPECT_EQ(tree.Version(), loaded + 1);
  std::vector<std::string> changed;
  // Visits leaves changed after the given version. The load was version 1 and SetLeaf made version
  // 2, so only the size of b qualifies, even though the load wrote its name and the entry a as
  // well.
  yang::WalkLeaves(tree, tree.root(), gnmi::Path(), loaded,
                   [&](const gnmi::Path& path, const yang::Node& leaf) {
                     changed.push_back(yang::PathText(path) + "=" + yang::LeafValueText(leaf.value()));
                   });
  EXPECT_EQ(changed, std::vector<std::string>{"/things/item[name=b]/size=7"});

  yang::LeafValue wrong{.kind = yang::TypeKind::kString, .text = "x"};
  base::Error refused = tree.SetLeaf(gnmi::Path(), Path("/things/item[name=b]/size"), wrong);
  EXPECT_EQ(refused.message(), "/things/item[name=b]/size: \"x\" is not a value of type uint32");
  // The name is the key that the entry is found under, so it can't be changed in place even by a
  // value of the right type. Neither refusal uses up a version, as the next removal, at version 3,
  // shows.
  yang::LeafValue renamed{.kind = yang::TypeKind::kString, .text = "c"};
  EXPECT_TRUE(tree.SetLeaf(gnmi::Path(), Path("/things/item[name=b]/name"), renamed));

  // Replace removes what the value does not hold.
  yang::Violations replaced = yang::DecodeJson(tree, gnmi::Path(), Path("/things/item[name=a]"), R"({"name":"a"})",
                                               yang::DecodeMode::kReplace);
  EXPECT_EQ(texts(replaced), "");
  EXPECT_EQ(encode(tree, "/things/item[name=a]"), R"({"test-things:name":"a"})");
  // A key leaf is replaced only by its own value and stays with its entry.
  EXPECT_EQ(texts(yang::DecodeJson(tree, gnmi::Path(), Path("/things/item[name=a]/name"), R"("z")",
                                   yang::DecodeMode::kReplace)),
            "/things/item[name=a]/name: the key leaf holds z but the entry's key is a");
  EXPECT_EQ(encode(tree, "/things/item[name=a]/name"), R"("a")");
  ASSERT_TRUE(*tree.Delete(gnmi::Path(), Path("/things/item[name=b]")));
  ASSERT_TRUE(*tree.Delete(gnmi::Path(), Path("/things/item")));
  // Deleting the list leaves its parent container in the tree, now empty, so the result is {} and
  // not "absent".
  EXPECT_EQ(encode(tree, "/things"), "{}");
  std::vector<std::string> removed;
  for (const yang::Removal& removal : tree.TakeRemovals()) {
    removed.push_back(yang::PathText(removal.path) + "@" + std::to_string(removal.version));
  }
  // The replace at version 3 is recorded under the entry it replaced, not under the size leaf that
  // vanished. The deletes of b and of the whole list follow as versions 4 and 5, in the order they
  // were made.
  EXPECT_EQ(removed, (std::vector<std::string>{"/things/item[name=a]@3", "/things/item[name=b]@4", "/things/item@5"}));
  // A removal leaves no node behind to carry its stamp, so the root has to take the new version
  // for the change to be noticed from above.
  EXPECT_EQ(tree.root().stamp(), 5u);
  // A path below an entry that no longer exists is still valid, so deleting there is no error.
  EXPECT_TRUE(tree.Delete(gnmi::Path(), Path("/things/item[name=b]/name")).ok());
}

TEST(DataTreeTest, FindAllMatchesKeyWildcards) {
  yang::DataTree tree(Model());
  ASSERT_EQ(Decode(tree, "/things", R"({"pair":[{"a":"x","b":1},{"a":"x","b":2},{"a":"y","b":1}]})"), "");
  std::vector<std::string> found;
  auto collect = [&](const gnmi::Path& path, const yang::Node&) { found.push_back(yang::PathText(path)); };
  // The star matches each value of a, while b=1 still filters, which drops the entry x, 2. The
  // paths handed to the callback have the real keys filled in.
  ASSERT_FALSE(tree.FindAll(gnmi::Path(), Path("/things/pair[a=*][b=1]/b"), collect));
  EXPECT_EQ(found, (std::vector<std::string>{"/things/pair[a=x][b=1]/b", "/things/pair[a=y][b=1]/b"}));
  found.clear();
  // A key left out counts as a wildcard here, where Find would report it as missing.
  ASSERT_FALSE(tree.FindAll(gnmi::Path(), Path("/things/pair[a=x]"), collect));
  EXPECT_EQ(found.size(), 2u);
}

TEST(DataTreeTest, StateDataIsRefusedInConfiguration) {
  yang::DataTree tree(Model());
  const yang::DataDecodeOptions config{.configOnly = true};
  // The violation names the state container, the topmost node that is not configuration, rather
  // than the leaf hits inside it. The value "5" is quoted because RFC 7951 writes 64-bit integers
  // as strings.
  EXPECT_EQ(Decode(tree, "/things", R"({"pair":[{"a":"x","b":1,"state":{"hits":"5"}}]})", config),
            "/things/pair[a=x][b=1]/state: state data, not configuration");
  // Aiming the path straight at the leaf does not get past the check, which looks at the nodes
  // along the path too.
  EXPECT_EQ(Decode(tree, "/things/pair[a=x][b=1]/state/hits", R"("5")", config),
            "/things/pair[a=x][b=1]/state: state data, not configuration");
  // Without the option state data is stored, and validation can refuse it.
  ASSERT_EQ(Decode(tree, "/things/pair[a=x][b=1]/state/hits", R"("5")"), "");
  EXPECT_EQ(texts(yang::ValidateTree(tree, {.configOnly = true})),
            "/things/pair[a=x][b=1]/state: state data, not configuration");
}

// A container without presence exists only through its children, so an entry
// without config lacks config's mandatory leaf as much as one with an empty
// config; a conditional container and an absent state container are not demanded.
TEST(DataTreeTest, CompleteChecksMandatoryLeavesListSizesAndLeafrefs) {
  yang::DataTree tree(Model());
  // The entries differ in one respect each: p has a config without weight, q has no config, r has
  // only state, without up, and s is complete. Together they are one more than the 3 that pair
  // allows. The list step is left out altogether, and owner names a key that no entry has.
  ASSERT_EQ(Decode(tree, "/", R"({"test-things:things":{"pair":[
      {"a":"p","b":1,"config":{"a":"p"}},{"a":"q","b":1},{"a":"r","b":1,"state":{"hits":"5"}},
      {"a":"s","b":1,"config":{"a":"s","weight":3}}]},
      "test-types:types":{"owner":"nobody"}})"),
            "");
  EXPECT_EQ(texts(yang::ValidateTree(tree, {.complete = true})),
            "/things/pair[a=p][b=1]/config/weight: the mandatory leaf is missing\n"
            "/things/pair[a=q][b=1]/config/weight: the mandatory leaf is missing\n"
            "/things/pair[a=r][b=1]/state/up: the mandatory leaf is missing\n"
            "/things/pair[a=r][b=1]/config/weight: the mandatory leaf is missing\n"
            "/things/pair: 4 entries, outside the 0..3 the model allows\n"
            "/things/step: 0 entries, fewer than the 1 the model requires\n"
            "/types/owner: no /things/pair/a holds \"nobody\", which the leafref names");
  // Without complete, a leafref is checked where the tree holds its target's data.
  EXPECT_EQ(texts(yang::ValidateTree(tree)), "/types/owner: no /things/pair/a holds \"nobody\", which the leafref names");
  // An entry with a = "q" exists, so the leafref now resolves. The missing leaves and the list
  // sizes remain as they were, but they are only reported when complete is set.
  ASSERT_EQ(Decode(tree, "/types/owner", R"("q")"), "");
  EXPECT_EQ(texts(yang::ValidateTree(tree)), "");
}

TEST(DataTreeTest, QualifiersFollowModules) {
  yang::DataTree tree(Model());
  // The top level belongs to no module, so the first member must always name its own. The message
  // spells out the form that would be accepted.
  EXPECT_EQ(Decode(tree, "/", R"({"types":{}})"),
            "/types: the member's module changes here, so its name must be qualified: \"test-types:types\"");
  EXPECT_EQ(Decode(tree, "/types", R"({"extra":{"note":"n"}})"),
            "/types/extra: the member's module changes here, so its name must be qualified: \"test-extra:extra\"");
  EXPECT_EQ(Decode(tree, "/types", R"({"test-things:u8":1})"),
            "/types/u8: the member is qualified with module test-things, but the node belongs to test-types");
  // A qualifier that isn't needed is accepted if it names the right module, as on note and u8
  // here. The encoder writes one only where the module changes, so both lose it in the output.
  ASSERT_EQ(Decode(tree, "/types", R"({"test-extra:extra":{"test-extra:note":"n"},"test-types:u8":1})"), "");
  EXPECT_EQ(encode(tree), R"({"test-types:types":{"u8":1,"test-extra:extra":{"note":"n"}}})");
  // json_val devices often leave qualifiers out.
  EXPECT_EQ(Decode(tree, "/", R"({"types":{"extra":{"note":"m"}}})", {.ietf = false}), "");
}

TEST(DataTreeTest, DeepOrBrokenJsonIsOneViolation) {
  yang::DataTree tree(Model());
  // 30000 levels are far beyond the limit of 256, deep enough to strain a parser that recurses
  // without one. The brackets are balanced, so depth is the only thing to refuse.
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  EXPECT_EQ(Decode(tree, "/types/tags", deep), "/types/tags: the JSON nests deeper than 256 levels");
  // Only the start is compared, because the rest is the JSON parser's own wording.
  EXPECT_TRUE(Decode(tree, "/types", "{\"u8\":").starts_with("/types: the value is not JSON: "));
  // The update has a path but its value is never set, which must be reported rather than read as a
  // default.
  gnmi::Update update;
  *update.mutable_path() = Path("/types/u8");
  EXPECT_EQ(texts(yang::DecodeUpdate(tree, gnmi::Path(), update, yang::DecodeMode::kMerge)),
            "/types/u8: the device sent no value");
}

TEST(DataTreeTest, EveryScalarKindOfAnUpdate) {
  yang::DataTree tree(Model());
  // The json member holds the expected encoding of the stored value, not input. It shows how the
  // leaf's type, rather than the kind of value sent, decides the form.
  struct UpdateCase {
    std::string_view path;
    gnmi::TypedValue value;
    std::string_view json;
  };
  // Protobuf setters return nothing, so this wraps one in an expression that yields the finished
  // value and lets the table be written inline.
  auto typed = [](auto set) {
    gnmi::TypedValue value;
    set(value);
    return value;
  };
  // Several rows send a kind that differs from the leaf's type: a signed 5 fits a uint32, and the
  // float 2.5 becomes "2.50" because dec has two fraction digits. The identity gains its module,
  // and 64-bit integers and decimals come out as strings.
  const UpdateCase cases[] = {
      {"/types/u8", typed([](auto& v) { v.set_uint_val(200); }), "200"},
      {"/types/i8", typed([](auto& v) { v.set_int_val(-5); }), "-5"},
      {"/types/u32", typed([](auto& v) { v.set_int_val(5); }), "5"},
      {"/types/i64", typed([](auto& v) { v.set_int_val(-9); }), "\"-9\""},
      {"/types/flag", typed([](auto& v) { v.set_bool_val(true); }), "true"},
      {"/types/word", typed([](auto& v) { v.set_string_val("abc"); }), "\"abc\""},
      {"/types/word", typed([](auto& v) { v.set_ascii_val("xyz"); }), "\"xyz\""},
      {"/types/kind", typed([](auto& v) { v.set_string_val("loopback"); }), "\"test-types:loopback\""},
      {"/types/dec", typed([](auto& v) { v.set_float_val(2.5); }), "\"2.50\""},
      {"/types/dec", typed([](auto& v) {
         // The value is the digits scaled by the precision: -125 with 2 decimal places is -1.25.
         v.mutable_decimal_val()->set_digits(-125);
         v.mutable_decimal_val()->set_precision(2);
       }),
       "\"-1.25\""},
      {"/types/blob", typed([](auto& v) { v.set_bytes_val(std::string("\x01\x02", 2)); }), "\"AQI=\""},
      {"/types/color", typed([](auto& v) { v.set_json_val("\"GREEN\""); }), "\"GREEN\""},
      {"/types/u64", typed([](auto& v) { v.set_json_ietf_val("\"42\""); }), "\"42\""},
      {"/types/tags", typed([](auto& v) {
         v.mutable_leaflist_val()->add_element()->set_string_val("ab");
         v.mutable_leaflist_val()->add_element()->set_string_val("cd");
       }),
       R"(["ab","cd"])"},
  };
  // All rows write into the same tree, so a later row for the same leaf overwrites the earlier
  // one. The checks after the loop rely on that: dec must end as -1.25, and blob must still hold
  // its two bytes.
  for (const UpdateCase& c : cases) {
    // Names the path and value in a failure message, since the rows share the same two checks.
    SCOPED_TRACE(std::string(c.path) + " " + c.value.ShortDebugString());
    gnmi::Update update;
    *update.mutable_path() = Path(c.path);
    *update.mutable_val() = c.value;
    EXPECT_EQ(texts(yang::DecodeUpdate(tree, gnmi::Path(), update, yang::DecodeMode::kMerge)), "");
    EXPECT_EQ(encode(tree, c.path), c.json);
  }
  gnmi::Update update;
  *update.mutable_path() = Path("/types/u8");
  // A string is tried as text for the leaf's type, so the refusal is about its content, not about
  // the kind of value sent.
  update.mutable_val()->set_string_val("many");
  EXPECT_EQ(texts(yang::DecodeUpdate(tree, gnmi::Path(), update, yang::DecodeMode::kMerge)),
            "/types/u8: \"many\" is not an integer (type uint8)");
  // The typed value of a leaf for PROTO answers.
  EXPECT_EQ(yang::LeafTypedValue(tree, *tree.root().Child("types")->Child("dec")).ShortDebugString(),
            "decimal_val { digits: -125 precision: 2 }");
  // Bytes come back raw here, not in the base64 form that JSON uses. The explicit length of 2
  // states how many bytes to compare.
  EXPECT_EQ(yang::LeafTypedValue(tree, *tree.root().Child("types")->Child("blob")).bytes_val(),
            std::string("\x01\x02", 2));
}

}  // namespace
