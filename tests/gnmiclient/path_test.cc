/*
 * Checks the conversion between path text and gNMI Path messages in both directions. SplitPath
 * cuts the text at slashes outside key brackets and leaves escapes in place; ParseGNMIElements
 * then removes the escapes and separates names from keys; StrPath renders a Path back to text.
 * Tables fix the edge cases of each step, and a randomised test at the end chains all three to
 * show that they agree with each other.
 */
#include "gnmiclient/path.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

// The older `element` form is part of what these tests check.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace gnmi {
namespace {

using Elements = std::vector<std::string>;
using Keys = std::map<std::string, std::string>;

struct ElementSpec {
  std::string name;
  Keys keys;
};

// Fills only the structured elem form. Tests that need the older element strings add them
// afterwards.
Path makePath(const std::vector<ElementSpec>& elements) {
  Path path;
  for (const auto& [name, keys] : elements) {
    PathElem* elem = path.add_elem();
    elem->set_name(name);
    for (const auto& [k, v] : keys) (*elem->mutable_key())[k] = v;
  }
  return path;
}

// Protobuf maps iterate in no fixed order, so the keys are copied into a sorted map that can be
// compared and printed.
Keys keysOf(const PathElem& elem) { return Keys(elem.key().begin(), elem.key().end()); }

// One leading and one trailing slash are dropped, and any further one yields an empty element:
// "a//" gives "a" and "". A backslash protects a slash or a closing bracket but not an opening
// one, so in a\[b/c the bracket still opens, is never closed, and the whole text stays one
// element.
TEST(SplitPath, Table) {
  const struct {
    std::string path;
    Elements elements;
  } cases[] = {
      {"", {}},
      {"/", {}},
      {"/interfaces/interface[name=*]/name", {"interfaces", "interface[name=*]", "name"}},
      {"interfaces/interface", {"interfaces", "interface"}},
      {"/interfaces/interface/", {"interfaces", "interface"}},
      {"a//b", {"a", "", "b"}},
      {"a//", {"a", ""}},
      {"//a", {"", "a"}},
      {"/a[name=Ethernet1/1]/b", {"a[name=Ethernet1/1]", "b"}},
      {"a\\/b/c", {"a\\/b", "c"}},
      {"a\\[b/c", {"a\\[b/c"}},
      {"a[k=x\\]y]/b", {"a[k=x\\]y]", "b"}},
      {"a\\\\/b", {"a\\\\", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitPath(c.path), c.elements) << c.path;
  // An empty path keeps its place in the result as an empty list, so results line up with the
  // inputs.
  EXPECT_EQ(SplitPaths({"/a/b", "", "c"}), (std::vector<Elements>{{"a", "b"}, {}, {"c"}}));
}

// A backslash makes the next character literal, and one at the very end stands for itself. Here,
// unlike in SplitPath, an escaped "[" is part of the name. The first unescaped "=" ends the key
// name, so k=v=w has the value "v=w". When a key is repeated, the last value wins.
TEST(ParseGNMIElements, ElementTable) {
  const struct {
    std::string element;
    std::string name;
    Keys keys;
  } cases[] = {
      {"interface[name=*]", "interface", {{"name", "*"}}},
      {"", "", {}},
      {"a\\/b", "a/b", {}},
      {"a\\[b/c", "a[b/c", {}},
      {"a\\\\", "a\\", {}},
      {"a\\", "a\\", {}},
      {"a[k=1][k=2]", "a", {{"k", "2"}}},
      {"a[x=1][y=2]", "a", {{"x", "1"}, {"y", "2"}}},
      {"a[k=v=w]", "a", {{"k", "v=w"}}},
      {"a[k=[v]", "a", {{"k", "[v"}}},
      {"a[k=x\\]y]", "a", {{"k", "x]y"}}},
      {"a[k\\=x=y\\\\]", "a", {{"k=x", "y\\"}}},
      {"a[name=Ethernet1/1]", "a", {{"name", "Ethernet1/1"}}},
  };
  for (const auto& c : cases) {
    base::Result<Path> path = ParseGNMIElements({c.element});
    ASSERT_TRUE(path.ok()) << c.element << ": " << path.error().message();
    ASSERT_EQ(path->elem_size(), 1);
    EXPECT_EQ(path->elem(0).name(), c.name) << c.element;
    EXPECT_EQ(keysOf(path->elem(0)), c.keys) << c.element;
    // The input is also kept unchanged, escapes included, in the older element field.
    EXPECT_EQ(Elements(path->element().begin(), path->element().end()), Elements{c.element});
  }
}

// The quoted part of each message is the text from the point where parsing failed, not the whole
// element: a[x=1][k=] reports only "[k=]". It is quoted with escapes, which is why a single
// backslash in the input appears doubled in the expected message.
TEST(ParseGNMIElements, ErrorTable) {
  const struct {
    std::string element;
    std::string error;
  } cases[] = {
      {"a[k=v]z", R"(failed to find opening '[' in "z")"},
      {"a[k=v]]", R"(failed to find opening '[' in "]")"},
      {"a[k=v][x=1]y[z=2]", R"(failed to find opening '[' in "y[z=2]")"},
      {"[k=v]", R"(failed to find element name in "[k=v]")"},
      {"a[k]", R"(failed to find '=' in "[k]")"},
      {"a[k\\=v]", R"(failed to find '=' in "[k\\=v]")"},
      {"a[=v]", R"(failed to find key name in "[=v]")"},
      {"a[k=v", R"(failed to find ']' in "[k=v")"},
      {"a[k=v\\]", R"(failed to find ']' in "[k=v\\]")"},
      {"a[k=]", R"(failed to find key value in "[k=]")"},
      {"a[x=1][k=]", R"(failed to find key value in "[k=]")"},
      {"a[k=\n", R"(failed to find ']' in "[k=\n")"},
      // unassigned code points (U+0378, U+2FFFD) have no glyph and are escaped
      {"a[k=v]z\xcd\xb8", R"(failed to find opening '[' in "z\u0378")"},
      {"[k=\xcd\xb8]", R"(failed to find element name in "[k=\u0378]")"},
      {"a[k\xf0\xaf\xbf\xbd]", R"(failed to find '=' in "[k\U0002fffd]")"},
      {"a[=\xcd\xb8]", R"(failed to find key name in "[=\u0378]")"},
      {"a[k=\xf0\xaf\xbf\xbd", R"(failed to find ']' in "[k=\U0002fffd")"},
      {"a[\xcd\xb8=]", R"(failed to find key value in "[\u0378=]")"},
  };
  for (const auto& c : cases) {
    base::Result<Path> path = ParseGNMIElements({c.element});
    ASSERT_FALSE(path.ok()) << c.element;
    EXPECT_EQ(path.error().message(), c.error) << c.element;
  }
}

TEST(ParseGNMIElements, ListOfElements) {
  base::Result<Path> path = ParseGNMIElements({"interfaces", "interface[name=*]", "name"});
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path->ShortDebugString(),
            R"(element: "interfaces" element: "interface[name=*]" element: "name" )"
            R"(elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "*" } } )"
            R"(elem { name: "name" })");

  base::Result<Path> empty = ParseGNMIElements({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->ByteSizeLong(), 0u);

  // The third element is invalid too, as it has no name, but the error is about the first bad one
  // in list order.
  base::Result<Path> second = ParseGNMIElements({"a", "b[k]", "[c=d]"});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message(), R"(failed to find '=' in "[k]")");
}

// Names have slashes and backslashes escaped, values "]" and backslashes, and key names nothing.
// Keys are sorted by byte value, so "B" precedes "a". Each byte that is not part of valid UTF-8
// becomes one U+FFFD: the surrogate ED A0 80 and the overlong C0 AF give five in total. The elem
// form wins over element, whose strings are joined as they are, and origin and target are not
// printed.
TEST(StrPath, Table) {
  Path elementsOnly;
  elementsOnly.add_element("a");
  elementsOnly.add_element("b[k=x/y]");
  Path both = makePath({{"x", {}}});
  both.add_element("ignored");
  Path withOriginAndTarget = makePath({{"a", {}}});
  withOriginAndTarget.set_origin("openconfig");
  withOriginAndTarget.set_target("dev1");

  const struct {
    Path path;
    std::string text;
  } cases[] = {
      {makePath({{"interfaces", {}}, {"interface", {{"name", "Ethernet1/1"}}}, {"state", {}}}),
       "/interfaces/interface[name=Ethernet1/1]/state"},
      {makePath({{"a/b", {}}}), "/a\\/b"},
      {makePath({{"a", {{"k", "x]y"}}}}), "/a[k=x\\]y]"},
      {makePath({{"a\\b", {{"k", "v\\w"}}}}), "/a\\\\b[k=v\\\\w]"},
      {makePath({{"a[b", {{"k/=]\\", "v"}}}}), "/a[b[k/=]\\=v]"},
      {makePath({{"a", {{"b", "1"}, {"a", "2"}, {"B", "3"}}}}), "/a[B=3][a=2][b=1]"},
      {makePath({{"", {}}, {"", {}}}), "//"},
      {makePath({{"bad\xff", {{"k", "\xc3\x28\xe2\x82"}}}}), "/bad\xEF\xBF\xBD[k=\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD]"},
      {makePath({{"ok\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", {}}}), "/ok\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {makePath({{"\xed\xa0\x80\xc0\xaf", {}}}), "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {elementsOnly, "/a/b[k=x/y]"},
      {both, "/x"},
      {withOriginAndTarget, "/a"},
      {Path(), "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(StrPath(&c.path), c.text) << c.path.ShortDebugString();
  EXPECT_EQ(StrPath(nullptr), "/");
}

// Rendering then splitting and parsing gives back the names and keys, for
// names without "[" and key names without "=", "]" or backslash.
TEST(StrPath, RoundTripsThroughSplitAndParse) {
  // The seed is fixed and the standard defines this generator's output, so a failing round can be
  // repeated.
  std::mt19937 random(20240607);
  const std::vector<std::string> alphabet = {"a", "Z", "0", "/", "[", "\\", "]", "=", "*", " ", ".", "\xc3\xa9", "\xe2\x82\xac"};
  // Builds text of at least minLength bytes, aiming for up to five more. Pieces can be several
  // bytes long, so the result may run slightly over. An empty forbidden set matches nothing and
  // allows the whole alphabet.
  const auto text = [&](size_t minLength, const std::string& forbidden) {
    std::string s;
    const size_t length = minLength + random() % 6;
    while (s.size() < length) {
      const std::string& piece = alphabet[random() % alphabet.size()];
      if (piece.find_first_of(forbidden) == std::string::npos) s += piece;
    }
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<ElementSpec> elements(1 + random() % 4);
    for (ElementSpec& element : elements) {
      element.name = text(1, "[");
      // Adds up to two keys, fewer if the same name is drawn twice. Neither names nor values may
      // be empty, because the parser rejects both.
      for (size_t k = random() % 3; k > 0; --k) element.keys[text(1, "=]\\")] = text(1, "");
    }
    const Path original = makePath(elements);
    const std::string rendered = StrPath(&original);
    base::Result<Path> parsed = ParseGNMIElements(SplitPath(rendered));
    ASSERT_TRUE(parsed.ok()) << rendered << ": " << parsed.error().message();
    // Checked before the loop, which indexes both paths by the same number.
    ASSERT_EQ(parsed->elem_size(), original.elem_size()) << rendered;
    for (int i = 0; i < original.elem_size(); ++i) {
      EXPECT_EQ(parsed->elem(i).name(), original.elem(i).name()) << rendered;
      EXPECT_EQ(keysOf(parsed->elem(i)), keysOf(original.elem(i))) << rendered;
    }
  }
}

}  // namespace
}  // namespace gnmi
