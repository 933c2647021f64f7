#include "platform/yang/keyedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/yang/keyHash.h"

namespace yang {
namespace {

struct Probe {
  int64_t value = 0;
};

template <typename Key>
std::vector<Key> walk(const KeyedList<Key, Probe>& list) {
  std::vector<Key> keys;
  for (const auto& [key, member] : list) keys.push_back(key);
  return keys;
}

// Fills a list with keys in the given order, checking each new member starts
// empty and a second Emplace finds the first one; then the walk must give the
// keys sorted and every member must still hold what was written into it.
template <typename Key>
void checkList(const std::vector<Key>& keys) {
  KeyedList<Key, Probe> list;
  std::vector<Probe*> members;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto [member, created] = list.Emplace(keys[i]);
    ASSERT_TRUE(created) << i;
    EXPECT_EQ(member->value, 0);
    member->value = static_cast<int64_t>(i) + 1;
    members.push_back(member);
    auto [again, createdAgain] = list.Emplace(keys[i]);
    EXPECT_FALSE(createdAgain);
    EXPECT_EQ(again, member);
  }
  ASSERT_EQ(list.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    ASSERT_EQ(list.Find(keys[i]), members[i]) << i;
    EXPECT_EQ(list.Emplace(keys[keys.size() - 1 - i]), std::make_pair(members[keys.size() - 1 - i], false));
    EXPECT_EQ(members[i]->value, static_cast<int64_t>(i) + 1);
  }
  std::vector<Key> sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(walk(list), sorted);
}

std::vector<std::string> names(int n, const char* prefix) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

template <typename T>
std::vector<T> shuffled(std::vector<T> keys) {
  std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
  return keys;
}

TEST(KeyedListTest, TextKeysInEveryArrivalOrder) {
  std::vector<std::string> ascending = names(3000, "Ethernet");
  std::sort(ascending.begin(), ascending.end());
  std::vector<std::string> descending(ascending.rbegin(), ascending.rend());
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"eth0"},
      // Bytes above 0x7f sort after ASCII, a prefix before its extensions.
      {"b", "", std::string("a\0b", 3), "a", "\xff", "ab", "\x80x", "A"},
      // A shared prefix, then suffixes alike in their first 8 bytes or ending in NULs.
      {"Ethernet2", "Ethernet123456789b", std::string("Ethernet1\0", 10), "Ethernet12345678", "Ethernet1",
       "Ethernet123456789a", std::string("Ethernet1\0\0", 11)},
      ascending,
      descending,
      names(3000, "Ethernet"),  // a device's natural order: Ethernet9 before Ethernet10
      shuffled(names(3000, "Ethernet")),
      names(9, "e"),  // just past the short lists that are searched entry by entry
  };
  for (const auto& keys : cases) {
    SCOPED_TRACE(keys.size());
    checkList(keys);
  }
}

TEST(KeyedListTest, IntegerKeysInEveryArrivalOrder) {
  std::vector<uint32_t> wide;
  for (uint32_t i = 0; i < 2000; ++i) wide.push_back(i * 2147483u);
  checkList<uint32_t>({});
  checkList<uint32_t>({4094, 0, 7, UINT32_MAX, 1});
  checkList(wide);
  checkList(shuffled(wide));
  checkList<int64_t>(shuffled<int64_t>({INT64_MIN, -1, 0, 1, INT64_MAX, -300, 300, -2, 2, 40, -40, 5}));
  checkList<int8_t>({5, -128, 127, 0, -1});
  checkList<uint64_t>({UINT64_MAX, 0, uint64_t{1} << 63, 1});
}

TEST(KeyedListTest, FindAndContainsMissNothingAndInventNothing) {
  KeyedList<std::string, Probe> list;
  EXPECT_EQ(list.Find("eth0"), nullptr);
  for (const std::string& name : names(100, "eth")) list.Emplace(name);
  EXPECT_TRUE(list.Contains("eth100"));
  EXPECT_FALSE(list.Contains("eth0"));
  EXPECT_FALSE(list.Contains("eth1000"));
  EXPECT_FALSE(list.Contains(""));
  EXPECT_EQ(list.size(), 100u);
}

// A walk, then an insertion out of order: the next walk must see the new key
// in its place, not the order sorted before it.
TEST(KeyedListTest, AnInsertionAfterAWalkReordersTheNextWalk) {
  KeyedList<std::string, Probe> list;
  for (const char* key : {"b", "d", "a"}) list.Emplace(key);
  EXPECT_EQ(walk(list), (std::vector<std::string>{"a", "b", "d"}));
  list.Emplace("c");
  EXPECT_EQ(walk(list), (std::vector<std::string>{"a", "b", "c", "d"}));
  list.Emplace("e");
  EXPECT_EQ(walk(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(KeyedListTest, MovingKeepsTheMembersWhereTheyAre) {
  KeyedList<uint32_t, Probe> list;
  for (uint32_t i = 20; i > 0; --i) list.Emplace(i).first->value = i;
  Probe* seven = list.Find(7);
  KeyedList<uint32_t, Probe> moved(std::move(list));
  EXPECT_EQ(moved.Find(7), seven);
  EXPECT_EQ(moved.size(), 20u);
  list = std::move(moved);
  EXPECT_EQ(list.Find(7), seven);
  EXPECT_EQ(walk(list).front(), 1u);
  EXPECT_EQ(seven->value, 7);
}

// The SipHash-2-4 vectors of its authors (key 00..0f, message 00..len-1) check
// the rounds and the tail handling that KeyHash's 1-3 variant shares.
TEST(KeyHashTest, SipHashMatchesItsReferenceVectors) {
  const uint64_t k0 = 0x0706050403020100ULL;
  const uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  std::string message;
  for (char c = 0; c < 15; ++c) message.push_back(c);
  EXPECT_EQ((SipHash<2, 4>(k0, k1, "")), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ((SipHash<2, 4>(k0, k1, message)), 0xa129ca6149be45e5ULL);
  EXPECT_NE(KeyHash("Ethernet1"), KeyHash("Ethernet2"));
  EXPECT_EQ(KeyHash("Ethernet1"), KeyHash(std::string("Ethernet1")));
}

}  // namespace
}  // namespace yang
