/*
 * Checks ReadToml, which turns text in a subset of TOML into a list of tables. The first table has
 * an empty name and holds the entries before any header; each header then adds a table, in the
 * order of the text. Entries carry a kind, their value or items, and a line number counted from 1.
 * Refused input gives an error whose message opens with the line number.
 */
#include "cmd/gnmi/tomlReader.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using Kind = TomlEntry::Kind;

TEST(TomlReaderTest, ReadsTheSettingsSubset) {
  auto tables = ReadToml(
      "# comment\n"
      "address = \"10.0.0.1:6030\"  # trailing\n"
      "\"quoted key\" = 'C:\\literal'\r\n"
      "tls = true\n"
      "count = -1_000\n"
      "escapes = \"\\t\\\"\\\\ \\u00e9 \\U0001F600 # no comment\"\n"
      "\n"
      "[targets.leaf1]\n"
      "address = \"a:1\"\n"
      "paths = [ \"/a[k=x,y]\", '/b' , ]  # trailing\n"
      "[ targets . \"spine 1\" ]\n"
      "address = \"b:2\"\n");
  ASSERT_TRUE(tables.ok()) << tables.error().message();
  ASSERT_EQ(tables->size(), 3u);
  const TomlTable& top = (*tables)[0];
  EXPECT_TRUE(top.name.empty());
  ASSERT_EQ(top.entries.size(), 5u);
  EXPECT_EQ(top.entries[0].value, "10.0.0.1:6030");
  EXPECT_EQ(top.entries[0].line, 2u);
  EXPECT_EQ(top.entries[1].key, "quoted key");
  // Single quotes take the backslash as it stands, and the carriage return that ends this line is
  // not part of the value.
  EXPECT_EQ(top.entries[1].value, "C:\\literal");
  EXPECT_EQ(top.entries[2].kind, Kind::kBoolean);
  EXPECT_EQ(top.entries[3].kind, Kind::kInteger);
  // The underscore between digits is dropped and the sign kept, so -1_000 is stored as the text
  // -1000.
  EXPECT_EQ(top.entries[3].value, "-1000");
  EXPECT_EQ(top.entries[4].value, "\t\"\\ \xc3\xa9 \xf0\x9f\x98\x80 # no comment");
  EXPECT_EQ((*tables)[1].name, (std::vector<std::string>{"targets", "leaf1"}));
  EXPECT_EQ((*tables)[1].line, 8u);
  ASSERT_EQ((*tables)[1].entries.size(), 2u);
  EXPECT_EQ((*tables)[1].entries[1].kind, Kind::kStrings);
  // The comma inside the quotes does not split the item, and the one before the closing bracket
  // adds no empty item.
  EXPECT_EQ((*tables)[1].entries[1].items, (std::vector<std::string>{"/a[k=x,y]", "/b"}));
  EXPECT_EQ((*tables)[2].name, (std::vector<std::string>{"targets", "spine 1"}));
  EXPECT_EQ((*tables)[2].entries[0].line, 12u);
}

// Each error names the line and what is wrong, never the text: a password
// file named as the configuration must not be shown.
TEST(TomlReaderTest, ErrorsNameTheLineAndRepeatNoText) {
  // The cases plant this text as a key, a bare value, part of a string and trailing text, so that
  // an error quoting its input is caught wherever it does so.
  const std::string secret = "S3cretPW-xyz";
  const std::pair<std::string, std::string> cases[] = {
      {secret + "\n", "1: not a key = value line"},
      {"a = 1\n" + secret + " = \"x\"\na = 2\n", "3: a key repeated (first on line 1)"},
      {"[targets.x]\n[targets.x]\n", "2: a table repeated (first on line 1)"},
      {"a = \"" + secret + "\n", "1: a string without its closing quote"},
      {"a = " + secret + "\n", "1: a value must be a string, true, false or a whole number"},
      {"a =\n", "1: a key without a value"},
      {"a = 1.5\n", "1: a value must be"},
      {"a = _1\n", "1: a value must be"},
      {"a = 01\n", "1: a value must be"},
      {"a = [1, 2]\n", "1: an array may hold strings only"},
      {"a = [\"x\" \"" + secret + "\"]\n", "1: an array's items are separated by commas"},
      {"a = [\"" + secret + "\",\n", "1: an array without its closing bracket on its line"},
      {"a.b = 1\n", "1: dotted keys are not supported"},
      {"a = \"\"\"x\"\"\"\n", "1: multi-line strings are not supported"},
      {"[[targets]]\n", "1: arrays of tables are not supported"},
      {"[targets.x] " + secret + "\n", "1: text after a table header"},
      {"a = 1 " + secret + "\n", "1: text after a value"},
      {"a = \"\\q" + secret + "\"\n", "1: an unknown escape in a string"},
      {"a = \"\\ud800\"\n", "1: an escape of no character in a string"},
      {"a = \"\xff\"\n", "1: a string that is not UTF-8"},
      {std::string("a = \"x\x01y\"\n"), "1: a control character in a string"},
      {"\n\n[a\n", "3: a table header must be [NAME] or [NAME.NAME]"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto tables = ReadToml(text);
    ASSERT_FALSE(tables.ok());
    // Only the start is compared, which lets a short "1: a value must be" stand for the longer
    // message.
    EXPECT_TRUE(tables.error().message().starts_with(expected)) << tables.error().message();
    EXPECT_EQ(tables.error().message().find(secret), std::string::npos) << tables.error().message();
  }
}

}  // namespace
}  // namespace probe
