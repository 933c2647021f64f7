/*
 * Tests the schema loader by running two readers on the same gzip bytes: yang::LoadSchema, which
 * reads in one pass, and LoadSchemaWithDom, which serves as the reference. Some tests ask just
 * that both refuse or both build equal trees, so an input can be added without deciding its
 * outcome, while others pin exact messages or node contents. Documents come from built-in files,
 * the shared fixture, or short JSON texts that go through fixture::Gzip first. Trees are compared
 * by DiffSchemaTrees, where an empty string means no difference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/schemaDiff.h"
#include "platform/yang/schemaTree.h"
#include "tests/support/loadSchemaDom.h"
#include "tests/yang/fixture.h"

namespace {

using yang::LoadSchema;
using yang::LoadSchemaWithDom;

// The bytes of a file below the project's root.
std::string sourceFile(const std::string& relative) {
  // The environment variable wins when it is set, which helps when the path compiled into __FILE__
  // does not lead to the sources at run time. Otherwise three parent_path steps climb from
  // tests/yang/loadSchema_test.cc to tests/yang, then tests, then the root.
  const char* root = std::getenv("GNMI_SOURCE_DIR");
  const std::filesystem::path base = root != nullptr
                                         ? std::filesystem::path(root)
                                         : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  // A file that cannot be opened yields an empty string rather than an error, so callers check
  // that they got bytes before using them.
  std::ifstream in(base / relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both readers load bytes alike: both refuse them, or both build the same tree.
void expectSameOutcome(const std::string& bytes, const std::string& what) {
  auto fast = LoadSchema(bytes);
  auto dom = LoadSchemaWithDom(bytes);
  // Comparing the two ok() results comes first because the trees may be dereferenced just when
  // both loaded. The message shows the outcome of each reader, so a disagreement tells which one
  // refused and why. A failed ASSERT leaves this helper, not the calling test, so the remaining
  // inputs of a loop still run.
  ASSERT_EQ(fast.ok(), dom.ok()) << what << ": one-pass: " << (fast.ok() ? "loads" : fast.error().message())
                                 << "; DOM: " << (dom.ok() ? "loads" : dom.error().message());
  if (fast.ok()) {
    EXPECT_EQ(yang::DiffSchemaTrees(**fast, **dom), "") << what;
  }
}

TEST(LoadSchema, BothReadersBuildTheSameTreeFromTheBuiltInDocuments) {
  for (const char* document : {"generated/arista/schema.json.gz", "generated/openconfig/schema.json.gz"}) {
    const std::string bytes = sourceFile(document);
    ASSERT_FALSE(bytes.empty()) << document;
    auto fast = LoadSchema(bytes);
    auto dom = LoadSchemaWithDom(bytes);
    ASSERT_TRUE(fast.ok()) << fast.error().message();
    ASSERT_TRUE(dom.ok()) << dom.error().message();
    EXPECT_EQ(yang::DiffSchemaTrees(**fast, **dom), "") << document;
    // Guards against a hollow match: two trees without records would also compare equal.
    EXPECT_GT((*fast)->entries().size(), 10u);
  }
  expectSameOutcome(fixture::Gzip(fixture::SchemaJson()), "fixture");
}

// JSON at the edges, where a hand-written reader most easily parts from the
// reference: both must accept or refuse each text alike.
TEST(LoadSchema, BothReadersAgreeOnJsonEdgeCases) {
  // The root object adds one level around the arrays, so levels set to kMaxSchemaJsonDepth - 1
  // nests exactly to the limit and kMaxSchemaJsonDepth goes one past it.
  auto deepArray = [](int levels) {
    return R"({"Name":"d","X":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  // Neighbouring entries often sit on two sides of a limit: 18446744073709551615 is the largest
  // uint64_t and the next text is one more, and -9223372036854775808 is the smallest int64_t and
  // the next is one less. The two texts with a NUL byte pass their length, 13, because a plain
  // literal would end at the NUL. No entry states whether it should load; the check is that the
  // readers agree.
  const std::string cases[] = {
      R"({"Name":"d","Kind":-0})",
      R"({"Name":"d","Kind":-1})",
      R"({"Name":"d","Kind":1.0})",
      R"({"Name":"d","Kind":1e0})",
      R"({"Name":"d","Kind":01})",
      R"({"Name":"d","ListAttr":{"MaxElements":18446744073709551615}})",
      R"({"Name":"d","ListAttr":{"MaxElements":18446744073709551616}})",
      R"({"Name":"d","X":-9223372036854775808})",
      R"({"Name":"d","X":-9223372036854775809})",
      R"({"Name":"d","X":1e400})",
      R"({"Name":"d","X":-1e400})",
      R"({"Name":"d","X":1e-400})",
      R"({"Name":"d","X":0.0000000001e-400})",
      R"({"Name":"d","X":1.5e+3})",
      R"({"Name":"d","X":1.})",
      R"({"Name":"d","X":.5})",
      R"({"Name":"d","X":[1,]})",
      R"({"Name":"d",})",
      R"({"Name":"d"} )",
      R"({"Name":"d"} {})",
      " \t\r\n{\"Name\":\"d\"}\n",
      "{\"Name\":\"d\"}\f",
      "\xef\xbb\xbf{\"Name\":\"d\"}",
      R"({"Name":"d\u00e9\ud83d\ude00\n\/"})",
      R"({"Name":"d\ud800"})",
      R"({"Name":"d\udc00"})",
      R"({"Name":"d\ud800\u0041"})",
      R"({"Name":"d\x"})",
      R"({"Name":"d\U0041"})",
      R"({"N\u0061me":"d"})",
      R"({"Name":"d","Dir":{"\u0061":{"Name":"a"}}})",
      "{\"Name\":\"d\x01\"}",
      "{\"Name\":\"d\x7f\"}",
      "{\"Name\":\"d\xc3\xa9\"}",
      "{\"Name\":\"d\xc0\x80\"}",
      "{\"Name\":\"d\xed\xa0\x80\"}",
      "{\"Name\":\"d\xf4\x90\x80\x80\"}",
      "{\"Name\":\"d\xe2\x82\"}",
      "{\"Name\":\"d\"",
      std::string("{\"Name\":\"d\"}\0", 13),
      std::string("{\"Name\":\"d\0\"}", 13),
      R"({"Name":"d","X":truex})",
      R"({"Name":"d","Annotation":{"isFakeRoot":1}})",
      R"({"Name":"d","Exts":[null,{"Keyword":"k"}],"Type":{"Type":[null,{"Name":"u"}],"Range":[null]}})",
      R"({"Name":"d","Type":{"IdentityBase":{"Name":"b","Values":[null,{"Name":"v"}]}}})",
      R"({"Name":"d","Type":{"IdentityBase":{"Name":"b","Values":null}}})",
      R"([{"Name":"d"}])",
      R"("device")",
      R"(null)",
      "",
      "   ",
      deepArray(yang::kMaxSchemaJsonDepth - 1),
      deepArray(yang::kMaxSchemaJsonDepth),
  };
  // The label is cut to 80 characters because the nested arrays would otherwise flood the failure
  // output.
  for (const std::string& json : cases) expectSameOutcome(fixture::Gzip(json), json.substr(0, 80));
}

// The one-pass reader reads a "Prefix" or "Type" whose text repeats one read
// before as that one; an earlier text that escapes rewrote, one read less deep,
// or one that only begins like it must not stand in for a later one.
TEST(LoadSchema, RepeatedTextsReadLikeTheFirst) {
  // Puts the two texts under the same member of sibling nodes a and b, with first read before
  // second.
  auto twoLeaves = [](const std::string& member, const std::string& first, const std::string& second) {
    return R"({"Name":"d","Kind":1,"Dir":{"a":{"Name":"a",")" + member + "\":" + first + R"(},"b":{"Name":"b",")" +
           member + "\":" + second + "}}}";
  };
  // Another text between the two, so that the second is looked up among all.
  auto threeLeaves = [](const std::string& member, const std::string& first, const std::string& between,
                        const std::string& third) {
    return R"({"Name":"d","Kind":1,"Dir":{"a":{"Name":"a",")" + member + "\":" + first + R"(},"b":{"Name":"b",")" +
           member + "\":" + between + R"(},"c":{"Name":"c",")" + member + "\":" + third + "}}}";
  };
  // The long texts agree up to the opening bracket inside the pattern and have the same length, so
  // a comparison that stops early or looks at length alone would take the twin for the original.
  // The short pair differs in one digit near its end, 18 against 19.
  const std::string longText = R"({"Name":"long-enough-to-fill-a-window","Kind":18,"Pattern":["[a-z]+"]})";
  const std::string longTwin = R"({"Name":"long-enough-to-fill-a-window","Kind":18,"Pattern":["[0-9]+"]})";
  const std::string shortText = R"({"Name":"s","Kind":18})";
  const std::string shortTwin = R"({"Name":"s","Kind":19})";
  const std::string other = R"({"Name":"o","Kind":11})";
  const std::string prefix = R"({"Name":"p","Source":{"Keyword":"prefix","HasArgument":true,"Argument":"p"}})";
  const std::string type = R"({"Name":"t","Kind":18,"Pattern":["[a-z]+"]})";
  const std::string escaped = R"({"Name":"\u0041"})";
  const std::string rewritten = R"({"Name":"Au0041"})";
  for (const std::string& member : {std::string("Prefix"), std::string("Type")}) {
    const std::string& same = member == "Prefix" ? prefix : type;
    // Placed directly on the root, the root object, this object and the arrays nest to
    // kMaxSchemaJsonDepth. The same text on a child lies two levels deeper, inside Dir and the
    // child node, and so passes the limit. Reusing the earlier result there would skip the depth
    // check.
    const std::string deep = R"({"Name":"x","X":)" + std::string(yang::kMaxSchemaJsonDepth - 2, '[') +
                             std::string(yang::kMaxSchemaJsonDepth - 2, ']') + "}";
    const std::string cases[] = {
        twoLeaves(member, same, same),
        twoLeaves(member, escaped, rewritten),
        threeLeaves(member, longText, other, longText),
        threeLeaves(member, longText, other, longTwin),
        threeLeaves(member, shortText, other, shortText),
        threeLeaves(member, shortText, other, shortTwin),
        threeLeaves(member, escaped, other, rewritten),
        R"({"Name":"d","Kind":1,")" + member + "\":" + deep + R"(,"Dir":{"a":{"Name":"a",")" + member + "\":" + other +
            R"(},"c":{"Name":"c",")" + member + "\":" + deep + "}}}",
        R"({"Name":"d","Kind":1,")" + member + "\":" + deep + R"(,"Dir":{"c":{"Name":"c",")" + member + "\":" + deep +
            "}}}",
    };
    // These cases compare the readers with each other; the checks after the loop pin the actual
    // names, so that both being wrong in the same way would not pass for Prefix.
    for (const std::string& json : cases) expectSameOutcome(fixture::Gzip(json), member + ": " + json.substr(0, 60));
  }
  auto tree = LoadSchema(fixture::Gzip(twoLeaves("Prefix", escaped, rewritten)));
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  EXPECT_EQ((*tree)->Root().Child("a")->Prefix->Name, "A");
  EXPECT_EQ((*tree)->Root().Child("b")->Prefix->Name, "Au0041");
}

// Two members of one name would leave a tree whose index and parent links do
// not agree (the second "Dir" replaces the first after its nodes were filed).
TEST(LoadSchema, RefusesObjectsThatRepeatAMember) {
  // The repeats cover node members, members of nested objects and a member the schema does not
  // define. The message gives the path of the enclosing node even when the repeat lies deeper: a
  // second Value inside a Range of the root's type is reported for node /.
  const struct {
    std::string json;
    std::string message;
  } cases[] = {
      {R"({"Name":"d","Dir":{"a":{"Name":"a"}},"Dir":{"b":{"Name":"b"}}})",
       R"(schema document: node /: duplicate member "Dir")"},
      {R"({"Name":"d","Dir":{"a":{"Name":"a","Type":{"Kind":1},"Type":{"Kind":2}}}})",
       R"(schema document: node /a: duplicate member "Type")"},
      {R"({"Name":"d","Kind":1,"Kind":1})", R"(schema document: node /: duplicate member "Kind")"},
      {R"({"Name":"d","Prefix":{"Name":"p","Name":"q"}})", R"(schema document: node /: duplicate member "Name")"},
      {R"({"Name":"d","Type":{"Range":[{"Min":{"Value":1,"Value":2}}]}})",
       R"(schema document: node /: duplicate member "Value")"},
      {R"({"Name":"d","Extra":1,"Extra":2})", R"(schema document: node /: duplicate member "Extra")"},
  };
  for (const auto& c : cases) {
    // Both loaders have the same signature, so a loop over their addresses runs identical checks
    // on each, down to the wording of the error.
    for (auto load : {&LoadSchema, &LoadSchemaWithDom}) {
      auto tree = load(fixture::Gzip(c.json));
      ASSERT_FALSE(tree.ok()) << c.json;
      EXPECT_EQ(tree.error().message(), c.message);
    }
  }
  // The document the fuzz target found, in the harness's form: first byte odd, the rest JSON.
  const std::string found = sourceFile("fuzz/corpus/loadSchema_fuzz/duplicate-members");
  ASSERT_GT(found.size(), 1u);
  ASSERT_EQ(found[0] & 1, 1);
  for (auto load : {&LoadSchema, &LoadSchemaWithDom}) {
    auto tree = load(fixture::Gzip(std::string_view(found).substr(1)));
    ASSERT_FALSE(tree.ok());
    // Looks for the general wording, since the member name depends on the contents of the corpus
    // file.
    EXPECT_NE(tree.error().message().find(": duplicate member \""), std::string::npos) << tree.error().message();
  }
}

TEST(LoadSchema, BuildsTheTreeWithParentsTypesAndRecordNames) {
  const yang::SchemaTree& tree = fixture::Tree();
  const yang::SchemaNode& root = tree.Root();
  EXPECT_EQ(root.Name, "device");
  EXPECT_TRUE(root.Annotation->isFakeRoot);
  EXPECT_EQ(root.Parent, nullptr);

  std::vector<std::string> names;
  // Walks the index of records and checks it in both directions: the node carries the name it is
  // filed under, and Find returns the same node for that name.
  for (const auto& [name, node] : tree.entries()) {
    names.emplace_back(name);
    EXPECT_EQ(node->Annotation->structname, name);
    EXPECT_EQ(tree.Find(name), node);
  }
  // Sorting first keeps the comparison independent of the order in which entries() yields the
  // records.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Device", "TestIf_Interfaces", "TestIf_Interfaces_Interface",
                                             "TestIf_Interfaces_Interface_Config", "TestIf_Interfaces_Interface_State",
                                             "TestIf_Interfaces_Interface_Subinterfaces",
                                             "TestIf_Interfaces_Interface_Subinterfaces_Subinterface",
                                             "TestIf_Interfaces_Interface_Subinterfaces_Subinterface_Config"}));
  EXPECT_EQ(tree.Find("Device"), &root);
  EXPECT_EQ(tree.Find("Nothing"), nullptr);

  const yang::SchemaNode* config = tree.Find("TestIf_Interfaces_Interface_Config");
  ASSERT_NE(config, nullptr);
  ASSERT_NE(config->Parent, nullptr);
  EXPECT_EQ(config->Parent->Name, "interface");
  // Three Parent steps lead from config through interface and interfaces to the root.
  EXPECT_EQ(config->Parent->Parent->Parent, &root);
  EXPECT_EQ(config->Annotation->schemapath, "/test-if/interfaces/interface/config");
  ASSERT_EQ(config->Extras->Exts.size(), 1u);
  // Rarely used members such as Exts, Default and Augmented are reached through Extras, not on the
  // node itself.
  EXPECT_EQ(config->Extras->Exts[0].Keyword, "oc-ext:telemetry-on-change");
  EXPECT_FALSE(config->Extras->Exts[0].HasArgument);

  // Children keep document order; lookups work although that order is not by name.
  std::vector<std::string_view> order;
  // Covers each of the nine leaves: the child points back to config, and a lookup by name returns
  // the same node as the walk.
  for (const yang::SchemaNode* child : config->Dir) {
    order.push_back(child->Name);
    EXPECT_EQ(child->Parent, config);
    EXPECT_EQ(config->Child(child->Name), child);
  }
  EXPECT_EQ(order, (std::vector<std::string_view>{"name", "mtu", "description", "enabled", "type", "offset", "speed",
                                                  "delta", "label"}));
  EXPECT_EQ(config->Child("nothing"), nullptr);

  const yang::YangType& mtu = *config->Child("mtu")->Type;
  EXPECT_EQ(mtu.Kind, yang::TypeKind::kUint16);
  ASSERT_EQ(mtu.Range.size(), 1u);
  EXPECT_EQ(mtu.Range[0].Min.Value, 68u);
  EXPECT_EQ(mtu.Range[0].Max.Value, 9216u);
  // The sign is kept apart from the size: -10 is stored as the value 10 with the kind kNegative,
  // so reading Value alone would lose the minus.
  const yang::Number& lowOffset = config->Child("offset")->Type->Range[0].Min;
  EXPECT_EQ(lowOffset.Kind, yang::NumberKind::kNegative);
  EXPECT_EQ(lowOffset.Value, 10u);
  EXPECT_EQ(config->Child("description")->Type->POSIXPattern[0], "^[a-zé ]*$");
  EXPECT_EQ(config->Child("speed")->Type->Units, "bits");
  EXPECT_EQ(config->Child("enabled")->Extras->Default, "true");
  const yang::SchemaNode& type = *config->Child("type");
  EXPECT_EQ(type.Mandatory, yang::TriState::kTrue);
  ASSERT_NE(type.Type->IdentityBase, nullptr);
  EXPECT_EQ(type.Type->IdentityBase->Name, "interface-type");
  ASSERT_EQ(type.Type->IdentityBase->Values.size(), 2u);
  EXPECT_EQ(type.Type->IdentityBase->Values[1].Name, "softwareLoopback");
  const yang::YangType& label = *config->Child("label")->Type;
  EXPECT_EQ(label.Kind, yang::TypeKind::kUnion);
  ASSERT_EQ(label.Type.size(), 2u);
  EXPECT_EQ(label.Type[1]->Pattern[0], "[0-9]+");

  const yang::SchemaNode& list = *config->Parent;
  EXPECT_TRUE(list.IsList());
  EXPECT_EQ(list.Key, "name");
  // The document writes 18446744073709551615, which has to survive as UINT64_MAX and not be
  // rounded or capped at the signed range.
  EXPECT_EQ(list.ListAttr->MaxElements, UINT64_MAX);
  // OrderedBy is null for this list and an object named user for subinterface, which is why the
  // flag differs between the two.
  EXPECT_FALSE(list.ListAttr->OrderedByUser);
  EXPECT_EQ(list.Child("name")->Type->Path, "../config/name");
  EXPECT_EQ(list.Parent->Prefix->Name, "tif");
  EXPECT_EQ(list.Parent->Prefix->Source.Argument, "tif");
  EXPECT_EQ(tree.Find("TestIf_Interfaces_Interface_State")->Config, yang::TriState::kFalse);
  const yang::SchemaNode* subinterface = tree.Find("TestIf_Interfaces_Interface_Subinterfaces_Subinterface");
  EXPECT_TRUE(subinterface->ListAttr->OrderedByUser);
  EXPECT_EQ(subinterface->ListAttr->MaxElements, 2u);

  // Augment entries hang off the node they augment and are not records.
  ASSERT_EQ(list.Extras->Augmented.size(), 1u);
  const yang::SchemaNode& augment = *list.Extras->Augmented[0];
  EXPECT_EQ(augment.Name, "/tif:interfaces/tif:interface");
  EXPECT_EQ(augment.Extras->Description, "extra leaves");
  // An augment entry is a node with its own children, whose Parent is the list it extends. Its
  // leaf extra stays below the entry and is not merged into the list's children, so a lookup of
  // extra on the list finds nothing.
  EXPECT_EQ(augment.Parent, &list);
  EXPECT_EQ(augment.Child("extra")->Parent, &augment);
  EXPECT_EQ(list.Child("extra"), nullptr);
}

// Used both to write the document and to look the nodes up again, so the names cannot drift apart.
std::string variantName(size_t i) {
  std::string name = "v";
  name += std::to_string(i);
  return name;
}

// Equal types are one object, whichever reader built the tree; types that
// differ in any member, however deep, stay apart.
TEST(LoadSchema, EqualTypesAreSharedAndOthersKeptApart) {
  // The type that nodes a and b and the union in u have in common. Most variants below change one
  // detail of it.
  const std::string plain = R"({"Name":"string","Kind":18,"Pattern":["x"],"Range":[{"Max":{"Value":5}}]})";
  // The later entries come in pairs that differ from each other deep inside: in an identity value,
  // in the units of a union member, or in the position of a bit. Two assertions depend on the
  // order: v1 must be the entry with the maximum 6, and the last entry must be the one whose
  // second bit has position 2.
  const std::string variants[] = {
      R"({"Name":"string","Kind":18,"Pattern":["y"],"Range":[{"Max":{"Value":5}}]})",
      R"({"Name":"string","Kind":18,"Pattern":["x"],"Range":[{"Max":{"Value":6}}]})",
      R"({"Name":"string","Kind":18,"Pattern":["x"],"Range":[{"Max":{"Value":5,"Kind":1}}]})",
      R"({"Name":"string","Kind":18,"Pattern":["x","z"],"Range":[{"Max":{"Value":5}}]})",
      R"({"Name":"string","Kind":18,"POSIXPattern":["x"],"Range":[{"Max":{"Value":5}}]})",
      R"({"Name":"string","Kind":18,"Pattern":["x"],"Length":[{"Max":{"Value":5}}]})",
      R"({"Name":"string","Kind":18,"Pattern":["x"],"Range":[{"Max":{"Value":5}}],"Default":"d"})",
      R"({"Name":"str","Kind":18,"Pattern":["x"],"Range":[{"Max":{"Value":5}}]})",
      R"({"Name":"string","Kind":9,"Pattern":["x"],"Range":[{"Max":{"Value":5}}]})",
      R"({"Name":"i","Kind":15,"IdentityBase":{"Name":"b","Values":[{"Name":"v"}]}})",
      R"({"Name":"i","Kind":15,"IdentityBase":{"Name":"b","Values":[{"Name":"w"}]}})",
      R"({"Name":"u","Kind":19,"Type":[{"Name":"string","Kind":18}]})",
      R"({"Name":"u","Kind":19,"Type":[{"Name":"string","Kind":18,"Units":"s"}]})",
      R"({"Name":"m","Kind":10,"Bit":[{"Name":"r"},{"Name":"w","Position":1}]})",
      R"({"Name":"m","Kind":10,"Bit":[{"Name":"r"},{"Name":"w","Position":2}]})",
  };
  // Leaves Dir and the root object open, so that the loop can append one node per variant before
  // the closing braces are added. The common type appears three times as text, once of them inside
  // a union.
  std::string json = R"({"Name":"device","Kind":1,"Dir":{"a":{"Name":"a","Type":)" + plain + R"(},"b":{"Name":"b","Type":)" +
                     plain + R"(},"u":{"Name":"u","Type":{"Name":"u","Kind":19,"Type":[)" + plain + R"(]}})";
  const size_t count = std::size(variants);
  for (size_t i = 0; i < count; ++i) {
    const std::string name = variantName(i);
    json.append(",\"").append(name).append("\":{\"Name\":\"").append(name).append("\",\"Type\":");
    json.append(variants[i]).append("}");
  }
  json += "}}";
  for (auto load : {&LoadSchema, &LoadSchemaWithDom}) {
    auto tree = load(fixture::Gzip(json));
    ASSERT_TRUE(tree.ok()) << tree.error().message();
    const yang::SchemaNode& root = (*tree)->Root();
    // Comparing addresses instead of contents is the point here, because equal types must be one
    // object in the tree, including one that is a member of a union.
    const yang::YangType* shared = root.Child("a")->Type;
    EXPECT_EQ(root.Child("b")->Type, shared);
    EXPECT_EQ(root.Child("u")->Type->Type[0], shared);
    EXPECT_NE(shared->compiledPatterns, nullptr);
    // Collects the common type and the type of each variant, 16 pointers in all. After sorting,
    // equal pointers would be neighbours, so finding no adjacent pair proves that none were
    // merged.
    std::vector<const yang::YangType*> distinct = {shared};
    for (size_t i = 0; i < count; ++i) distinct.push_back(root.Child(variantName(i))->Type);
    std::sort(distinct.begin(), distinct.end());
    EXPECT_EQ(std::adjacent_find(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(root.Child("v1")->Type->Range[0].Max.Value, 6u);
    const std::span<const yang::Bit> bits = root.Child(variantName(count - 1))->Type->Bits;
    ASSERT_EQ(bits.size(), 2u);
    EXPECT_EQ(bits[0].Name, "r");
    // The document gives r no Position, so a missing number reads as 0.
    EXPECT_EQ(bits[0].Position, 0u);
    EXPECT_EQ(bits[1].Name, "w");
    EXPECT_EQ(bits[1].Position, 2u);
  }
}

// Wraps a bare node in the given number of parents. nested(1) gives
// {"Name":"n","Kind":1,"Dir":{"n":{"Name":"n"}}}, that is, two nodes, and each further level adds
// one node but two JSON objects.
std::string nested(int levels) {
  std::string json;
  for (int i = 0; i < levels; ++i) json += R"({"Name":"n","Kind":1,"Dir":{"n":)";
  json += R"({"Name":"n"})";
  // Two braces per level close the Dir object and the node around it.
  for (int i = 0; i < levels; ++i) json += "}}";
  return json;
}

TEST(LoadSchema, NestingIsCappedWithAClearError) {
  for (auto load : {&LoadSchema, &LoadSchemaWithDom}) {
    // Exactly kMaxSchemaDepth levels below the root must load, and one more must fail with the
    // error about nodes. The expected text spells out 512, so it has to change along with the
    // constant if the limit moves.
    EXPECT_TRUE(load(fixture::Gzip(nested(yang::kMaxSchemaDepth))).ok());
    auto deep = load(fixture::Gzip(nested(yang::kMaxSchemaDepth + 1)));
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().message().find(": nodes nest deeper than 512 levels"), std::string::npos)
        << deep.error().message();
  }
}

TEST(LoadSchema, RejectsBrokenDocuments) {
  // Loading this small document first shows that the cases derived from it fail because of the
  // change made to them and not because of the document.
  const std::string good = fixture::Gzip(R"({"Name":"device"})");
  ASSERT_TRUE(LoadSchema(good).ok());
  std::string corrupt = fixture::Gzip(fixture::SchemaJson());
  // Flips four bits in the middle of the stream, well past the gzip header, so the error has to
  // come from unpacking or its checksum and not from the check that recognizes gzip data.
  corrupt[corrupt.size() / 2] ^= 0x55;

  // An empty message marks a case where the JSON reader supplies the wording, so just the prefix
  // is compared.
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  // The cases follow the path of loading: the gzip container first, then JSON syntax, then member
  // types and values, and last the rules that span nodes. Cutting 3 bytes off good damages the
  // 8-byte gzip trailer, and appending xy leaves a complete stream with 2 bytes after it. Errors
  // inside a node carry its path, while a structname used twice is reported without one, as it
  // concerns two nodes.
  const Case cases[] = {
      {"empty", "", "schema document: truncated gzip data"},
      {"not gzip", std::string(fixture::SchemaJson()), "schema document: not gzip data"},
      {"truncated", good.substr(0, good.size() - 3), "schema document: corrupt or truncated gzip data"},
      {"corrupt", corrupt, "schema document: corrupt or truncated gzip data"},
      {"trailing garbage", good + "xy", "schema document: 2 bytes of trailing data after the gzip stream"},
      {"not JSON", fixture::Gzip(R"({"Name": )"), ""},
      {"text after the root", fixture::Gzip(R"({"Name":"device"} {})"), ""},
      {"wrong member type", fixture::Gzip(R"({"Name":"device","Dir":{"a":{"Name":"a","Kind":"1"}}})"),
       "schema document: node /a: \"Kind\" is not a non-negative integer"},
      {"wrong text type", fixture::Gzip(R"({"Name":7})"), "schema document: node /: \"Name\" is not a string"},
      {"wrong nested type", fixture::Gzip(R"({"Name":"d","Type":{"Range":[{"Min":{"Value":-1}}]}})"),
       "schema document: node /: \"Value\" is not a non-negative integer"},
      {"unknown node kind", fixture::Gzip(R"({"Name":"device","Kind":10})"),
       "schema document: node /: \"Kind\" has the unknown value 10"},
      {"unknown type kind", fixture::Gzip(R"({"Name":"d","Dir":{"x":{"Name":"x","Type":{"Kind":20}}}})"),
       "schema document: node /x: \"Kind\" has the unknown value 20"},
      {"missing name", fixture::Gzip(R"({"Name":"d","Dir":{"x":{"Kind":0}}})"),
       "schema document: node /x: the node has no \"Name\""},
      {"null node", fixture::Gzip(R"({"Name":"d","Dir":{"x":null}})"), "schema document: node /x: the node is null"},
      {"misfiled node", fixture::Gzip(R"({"Name":"d","Dir":{"x":{"Name":"y"}}})"),
       "schema document: node /x: the node is filed under another name in its parent's \"Dir\""},
      {"twin children", fixture::Gzip(R"({"Name":"d","Dir":{"x":{"Name":"x"},"x":{"Name":"x"}}})"),
       "schema document: node /: two children are named \"x\""},
      {"shared structname",
       fixture::Gzip(R"({"Name":"d","Annotation":{"structname":"S"},"Dir":{"x":{"Name":"x","Annotation":{"structname":"S"}}}})"),
       "schema document: two nodes have the structname S"},
  };
  // Each case runs through both readers, so a changed message has to be changed in both of them.
  for (const Case& c : cases) {
    for (auto load : {&LoadSchema, &LoadSchemaWithDom}) {
      auto tree = load(c.bytes);
      ASSERT_FALSE(tree.ok()) << c.what;
      if (c.message.empty()) {
        // The JSON reader's own text, behind our prefix.
        EXPECT_EQ(tree.error().message().rfind("schema document: node /: ", 0), 0u)
            << c.what << ": " << tree.error().message();
      } else {
        EXPECT_EQ(tree.error().message(), c.message) << c.what;
      }
    }
  }
}

// Null is accepted for members whose usual value is an object or an array, and also for a string
// inside Annotation. This differs from a null child inside Dir, which is refused.
TEST(LoadSchema, NullMembersReadAsAbsent) {
  auto tree = LoadSchema(fixture::Gzip(
      R"({"Name":"device","Dir":null,"Prefix":null,"Exts":null,"ListAttr":null,"Type":null,"Annotation":{"structname":null}})"));
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  EXPECT_TRUE(tree.value()->Root().Dir.empty());
  EXPECT_EQ(tree.value()->Root().ListAttr, nullptr);
  // With a null structname the root has no record name, so nothing is entered in the index
  // although the tree itself loads.
  EXPECT_TRUE(tree.value()->entries().empty());
}

}  // namespace
