// Every built-in type read into a data tree: both sides of each boundary, the
// JSON forms RFC 7951 and json_val allow, and the texts violations show.

#include <gtest/gtest.h>

#include "platform/yang/dataDecode.h"
#include "platform/yang/dataEncode.h"
#include "tests/yang/dataFixture.h"

namespace {

using datafixture::Decode;
using datafixture::Model;

// One row of a table. The views refer to string literals in the tests below, so a row owns nothing
// and copies nothing.
struct Case {
  std::string_view leaf;
  // Raw JSON, pasted into the document as it stands, so a string value brings its own quotes: 5
  // tests a number and "\"5\"" a string.
  std::string_view json;
  // "" when the value is taken; else a part of the violation's text.
  std::string_view violation;
};

// A leaf's value at /types, decoded alone, then encoded back.
void expectCase(const Case& c, bool ietf) {
  // The rows run in a loop through the same assertions, so without this trace a failure would not
  // tell which leaf and value caused it.
  SCOPED_TRACE(std::string(c.leaf) + " = " + std::string(c.json) + (ietf ? "" : " (json_val)"));
  // A new tree for each row keeps an earlier accepted value from satisfying the lookups below or
  // hiding what a refused value leaves.
  yang::DataTree tree(Model());
  // The row {"i8", "-128"} becomes {"i8":-128}, decoded at /types. The result is the violation
  // text, which is empty when the value was taken.
  const std::string violations =
      Decode(tree, "/types", "{\"" + std::string(c.leaf) + "\":" + std::string(c.json) + "}", {.ietf = ietf});
  if (c.violation.empty()) {
    EXPECT_EQ(violations, "");
    const yang::Node* leaf = tree.root().Child("types")->Child(c.leaf);
    // A failed ASSERT returns from this function alone, so the caller's loop still goes on to the
    // next row.
    ASSERT_NE(leaf, nullptr);
    // In RFC 7951 mode an accepted row must already be in the form the encoder writes, since it is
    // compared with its own input. The json_val rows skip this, as they accept other spellings of
    // a value, such as "7" in quotes for a uint8.
    if (ietf) {
      EXPECT_EQ(yang::EncodeJsonTree(tree, *leaf), c.json);
    }
  } else {
    EXPECT_NE(violations.find(c.violation), std::string::npos) << violations;
    // The message must begin with the path of the leaf itself, not of its container: a refused i8
    // gives "/types/i8: ...".
    EXPECT_TRUE(violations.starts_with("/types/" + std::string(c.leaf) + ": ")) << violations;
    // The container must be gone too, not just the leaf: decoding at /types may not leave an empty
    // "types" node behind when its one member is refused.
    EXPECT_EQ(tree.root().Child("types"), nullptr) << "a refused value leaves nothing behind";
  }
}

// Two leaves have a narrower range than their width: i16 stops at -100..100, and u16 has two parts
// with a gap, so 11 and 19 are refused though both lie between 1 and 30.
TEST(DataTypesTest, IntegersAtEveryWidthsBounds) {
  // The values one past a 64-bit limit catch wrapping. 18446744073709551616 is 2^64 and would wrap
  // to 0, which lies inside the range, so a parser that ignores overflow would accept it.
  const Case cases[] = {
      {"i8", "-128", ""},
      {"i8", "127", ""},
      {"i8", "-129", "-129 is outside the range -128..127 of type int8"},
      {"i8", "128", "128 is outside the range -128..127 of type int8"},
      {"i16", "-100", ""},
      {"i16", "100", ""},
      {"i16", "101", "101 is outside the range -100..100 of type small"},
      {"i16", "-101", "outside the range -100..100"},
      {"i32", "-2147483648", ""},
      {"i32", "2147483647", ""},
      {"i32", "2147483648", "outside the range -2147483648..2147483647 of type int32"},
      {"i64", "\"-9223372036854775808\"", ""},
      {"i64", "\"9223372036854775807\"", ""},
      {"i64", "\"9223372036854775808\"", "outside the range"},
      {"i64", "5", "is a JSON number; type int64 (64 bits) takes a JSON string"},
      {"u8", "0", ""},
      {"u8", "255", ""},
      {"u8", "256", "256 is outside the range 0..255 of type uint8"},
      {"u8", "-1", "-1 is outside the range 0..255 of type uint8"},
      {"u8", "\"5\"", "\"5\" is a JSON string; type uint8 takes a JSON number"},
      {"u8", "1.5", "1.5 is not an integer (type uint8)"},
      {"u16", "1", ""},
      {"u16", "10", ""},
      {"u16", "11", "11 is outside the range 1..10 | 20..30 of type gaps"},
      {"u16", "19", "outside the range 1..10 | 20..30"},
      {"u16", "20", ""},
      {"u16", "30", ""},
      {"u16", "0", "outside the range"},
      {"u32", "4294967295", ""},
      {"u32", "4294967296", "outside the range 0..4294967295 of type uint32"},
      {"u64", "\"18446744073709551615\"", ""},
      {"u64", "\"18446744073709551616\"", "outside the range"},
      {"u64", "\"-1\"", "outside the range 0..18446744073709551615 of type counter64"},
      {"u64", "\"12a\"", "\"12a\" is not an integer (type counter64)"},
  };
  for (const Case& c : cases) expectCase(c, true);
}

// With two fraction digits, 10.01 is the nearest value above the limit 10.00. 1.005 lies well
// inside the range, so its refusal shows that surplus digits are an error and are not rounded
// away.
TEST(DataTypesTest, Decimal64DigitsAndRange) {
  const Case cases[] = {
      {"dec", "\"10.00\"", ""},
      {"dec", "\"-10.00\"", ""},
      {"dec", "\"0.05\"", ""},
      {"dec", "\"10.01\"", "\"10.01\" is outside the range -10.00..10.00 of type percent"},
      {"dec", "\"-10.01\"", "outside the range -10.00..10.00"},
      {"dec", "\"1.005\"", "\"1.005\" has more than the 2 fraction digits of type percent"},
      {"dec", "\"1.\"", "is not a decimal number"},
      {"dec", "\".5\"", "is not a decimal number"},
      {"dec", "1.5", "is a JSON number; type percent (decimal64) takes a JSON string"},
  };
  for (const Case& c : cases) expectCase(c, true);
  // Shorter fractions are written with the type's digits.
  yang::DataTree tree(Model());
  // This value cannot be a row above, because "-1.5" comes back as "-1.50" and expectCase wants
  // its input back unchanged.
  ASSERT_EQ(Decode(tree, "/types", R"({"dec":"-1.5"})"), "");
  // Encoding the container writes member names, with the module prefix on the outermost one,
  // whereas expectCase encodes the leaf and gets the bare value.
  EXPECT_EQ(yang::EncodeJsonTree(tree, *tree.root().Child("types")), R"({"test-types:dec":"-1.50"})");
}

// Most refused texts break one rule at a time: "ab1" and "ab cd" have allowed lengths, so the
// pattern must refuse them, while "a" and "abcdef" match the pattern and fail on length.
TEST(DataTypesTest, StringsLengthsAndPatterns) {
  const Case cases[] = {
      {"word", "\"ab\"", ""},
      {"word", "\"abcde\"", ""},
      {"word", "\"a\"", "\"a\" has length 1, outside the length 2..5 of type word-type"},
      {"word", "\"abcdef\"", "has length 6, outside the length 2..5"},
      // Length counts characters, not bytes: five characters, six bytes.
      {"word", "\"éabcd\"", ""},
      {"word", "\"ab1\"", "\"ab1\" does not match the pattern \"^[a-zé]+$\" of type word-type"},
      // Anchored: a match inside the text is not enough.
      {"word", "\"ab cd\"", "does not match the pattern"},
      {"word", "5", "5 is not a JSON string (type word-type)"},
      {"where", "\"/types/u8\"", ""},
      {"where", "\"types\"", "is not an instance identifier"},
  };
  for (const Case& c : cases) expectCase(c, true);
}

// The length of a binary counts decoded bytes, not base64 characters: "AQ==" has four characters
// but holds one byte, so it fits 1..3, and "AQIDBA==" holds four bytes and does not. Bits may come
// in any order and are written back in the order given: "execute read" is kept although the type
// lists read first. No bits at all is a valid value.
TEST(DataTypesTest, BooleanEmptyBinaryAndBits) {
  const Case cases[] = {
      {"flag", "true", ""},
      {"flag", "false", ""},
      {"flag", "\"true\"", "\"true\" is not true or false (type boolean)"},
      {"flag", "1", "is not true or false"},
      {"marker", "[null]", ""},
      {"marker", "null", "is not [null], the value of type empty"},
      {"marker", "[]", "is not [null]"},
      {"blob", "\"AQ==\"", ""},
      {"blob", "\"AQID\"", ""},
      {"blob", "\"\"", "has length 0, outside the length 1..3 of type binary"},
      {"blob", "\"AQIDBA==\"", "has length 4, outside the length 1..3"},
      {"blob", "\"AQ=\"", "is not base64"},
      {"blob", "\"A*==\"", "is not base64"},
      {"perms", "\"read write\"", ""},
      {"perms", "\"execute read\"", ""},
      {"perms", "\"\"", ""},
      {"perms", "\"read delete\"", "\"read delete\" names \"delete\", not a bit of type mode-bits; bits: read, write, "
                                   "execute"},
      {"perms", "\"write read write\"", "names bit \"write\" twice (type mode-bits)"},
      {"perms", "\"read  write\"", "is not a list of bit names separated by single blanks"},
      {"perms", "\"read \"", "is not a list of bit names"},
      {"perms", "\"9lives\"", "is not a list of bit names"},
  };
  for (const Case& c : cases) expectCase(c, true);
}

// Names are matched with their case, so "red" is refused where "RED" is taken.
TEST(DataTypesTest, EnumerationsAndIdentities) {
  const Case cases[] = {
      {"color", "\"RED\"", ""},
      {"color", "\"PURPLE\"", "\"PURPLE\" is not a value of type enumeration; allowed: RED, GREEN, BLUE"},
      {"color", "\"red\"", "is not a value"},
      {"kind", "\"test-types:ethernet\"", ""},
      // Bare in RFC 7951 is refused with the qualified form to use.
      {"kind", "\"ethernet\"", "lacks its module: write the identity as \"test-types:ethernet\""},
      {"kind", "\"other:ethernet\"", "is not an identity of type identityref (based on link); allowed: "
                                     "test-types:ethernet, test-types:loopback"},
      // Known to the registry, but derived from another base.
      {"kind", "\"test-other:tunnel\"", "is not an identity of type identityref (based on link)"},
  };
  for (const Case& c : cases) expectCase(c, true);
  // The same leaves under json_val rules: identities may lack their module, 64-bit and decimal
  // values may be numbers, and a small integer may be a string. The base of an identity still
  // counts, so a bare "tunnel" is refused.
  const Case jsonVal[] = {
      {"kind", "\"ethernet\"", ""},
      {"kind", "\"tunnel\"", "is not an identity"},
      {"u64", "18446744073709551615", ""},
      {"i64", "-5", ""},
      {"dec", "2.5", ""},
      {"u8", "\"7\"", ""},
  };
  for (const Case& c : jsonVal) expectCase(c, false);
}

// The members are an enumeration and a uint8 limited to 0..7. The string "8" fails both: it is no
// enumeration name, and the integer member takes a JSON number.
TEST(DataTypesTest, UnionsTryMembersInOrder) {
  const Case cases[] = {
      {"either", "\"GREEN\"", ""},
      {"either", "7", ""},
      {"either", "8", "8 matches no member of the union type color-or-level"},
      {"either", "\"8\"", "matches no member"},
  };
  for (const Case& c : cases) expectCase(c, true);
  // The union's violation names what each member found wrong.
  yang::DataTree tree(Model());
  // For 8 the enumeration complains first, about the JSON type, and the uint8 second, about the
  // range. The expected text therefore fixes the order in which members are tried.
  const std::string text = Decode(tree, "/types", R"({"either":8})");
  EXPECT_NE(text.find("8 is not a JSON string (type enumeration); 8 is outside the range 0..7 of type uint8"),
            std::string::npos)
      << text;
}

// Here a value is plain text without JSON quoting, so a 64-bit integer and a small one are written
// alike, and the JSON type rules of the tests above do not apply.
TEST(DataTypesTest, TextFormsOfPathKeysAndScalars) {
  const yang::SchemaNode& types = *Model().root().Child("types");
  struct TextCase {
    // The field shown is what LeafValueText gives back. It may differ from the input, and rows
    // that must fail leave it unused.
    std::string_view leaf, text, shown;
    bool ok;
  };
  // Three rows show normal forms: -3.1 gains its second fraction digit, a bare "loopback" gains
  // its module, and the union's "3" is taken as text although its JSON form is a number.
  const TextCase cases[] = {
      {"u8", "255", "255", true},       {"u8", "256", "", false},        {"i8", "-128", "-128", true},
      {"u64", "18446744073709551615", "18446744073709551615", true},     {"flag", "true", "true", true},
      {"flag", "yes", "", false},        {"dec", "-3.1", "-3.10", true},  {"kind", "loopback", "test-types:loopback", true},
      {"kind", "test-types:loopback", "test-types:loopback", true},      {"color", "BLUE", "BLUE", true},
      {"word", "abc", "abc", true},      {"marker", "", "", true},        {"either", "3", "3", true},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(std::string(c.leaf) + " = " + std::string(c.text));
    base::Result<yang::LeafValue> value = yang::ParseLeafValue(Model(), *types.Child(c.leaf), c.text);
    // This guards the dereference of value below. Unlike in expectCase, a failure here ends the
    // whole test, so later rows do not run.
    ASSERT_EQ(value.ok(), c.ok) << (value.ok() ? "" : value.error().message());
    if (c.ok) {
      EXPECT_EQ(yang::LeafValueText(*value), c.shown);
    }
  }
}

}  // namespace
