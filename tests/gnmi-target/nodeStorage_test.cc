#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/gnmi-target/nodeChildren.h"
#include "tools/gnmi-target/text.h"
#include "tools/gnmi-target/tree.h"

namespace gnmitarget::testing {
namespace {

// Texts up to 7 bytes live in the word, longer ones in a shared block: both
// sides of that boundary, bytes a C string would stop at, and copies that
// outlive their original.
TEST(NodeStorageTest, TextsKeepTheirBytesInlineAndShared) {
  const std::string cases[] = {"", "7", "UP", "1234567", "12345678", std::string("a\0b", 3),
                               std::string("ab\0cdefgh", 9), std::string(1000, 'x')};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.size());
    Text made(text);
    EXPECT_EQ(made.view(), text);
    Text copy = made;
    Text assigned("something longer than a word");
    assigned = copy;
    made = Text("other");
    EXPECT_EQ(copy.view(), text);
    EXPECT_EQ(assigned.view(), text);
    EXPECT_EQ(assigned, copy);
    EXPECT_FALSE(made == copy);
    Text moved = std::move(copy);
    EXPECT_EQ(moved.view(), text);
  }
  // A text equal to one stored the other way round compares equal.
  EXPECT_EQ(Text(std::string(8, 'a')), Text(std::string("aaaaaaaa")));
}

// Children keep their order through growth, insertion anywhere and truncation.
TEST(NodeStorageTest, ChildrenKeepTheirOrder) {
  NodeChildren children;
  const auto names = [&] {
    std::string out;
    for (const auto& child : children) out += std::get<Text>(child->value).view();
    return out;
  };
  const auto node = [](std::string_view name) {
    auto made = std::make_unique<Node>();
    made->value = Text(name);
    return made;
  };
  for (std::string_view name : {"b", "d", "e", "f", "g"}) children.push_back(node(name));
  children.insert(children.begin(), node("a"));
  children.insert(children.begin() + 2, node("c"));
  children.insert(children.end(), node("h"));
  EXPECT_EQ(names(), "abcdefgh");
  EXPECT_EQ(children.size(), 8u);
  EXPECT_EQ(std::get<Text>(children.back()->value).view(), "h");
  children.truncate(5);
  children.pop_back();
  EXPECT_EQ(names(), "abcd");
  NodeChildren moved = std::move(children);
  EXPECT_TRUE(children.empty());
  EXPECT_EQ(moved.size(), 4u);
  EXPECT_EQ(std::get<Text>(moved.front()->value).view(), "a");
}

}  // namespace
}  // namespace gnmitarget::testing
