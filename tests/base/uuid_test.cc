/*
 * Checks the version and variant bits of random UUIDs, that a thousand of them are distinct under
 * both ordering and hashing, and that text and order follow the sixteen bytes.
 */
#include "platform/base/uuid.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>

namespace base {
namespace {

TEST(UuidTest, RandomIsVersion4WithRfcVariant) {
  for (int i = 0; i < 64; ++i) {
    auto uuid = Uuid::NewRandom();
    ASSERT_TRUE(uuid.ok()) << uuid.error().message();
    EXPECT_EQ(uuid->bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid->bytes()[8] >> 6, 2);
    const std::string text = uuid->String();
    // Index 14 opens the third group and shows the high half of byte 6. Index 19 opens the fourth
    // and shows the high half of byte 8, where top bits 10 leave only 8, 9, a or b.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
  }
}

TEST(UuidTest, RandomValuesDiffer) {
  std::set<Uuid> ordered;
  std::unordered_set<Uuid> hashed;
  for (int i = 0; i < 1000; ++i) {
    const Uuid uuid = *Uuid::NewRandom();
    ordered.insert(uuid);
    hashed.insert(uuid);
  }
  EXPECT_EQ(ordered.size(), 1000u);
  EXPECT_EQ(hashed.size(), 1000u);
}

TEST(UuidTest, StringAndOrderFollowTheBytes) {
  const Uuid low({0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x42, 0xd3, 0xa4, 0x56, 0x42, 0x66, 0x14, 0x17,
                  0x40, 0x00});
  // Differs from low in the last byte alone, so the comparison has to reach the end.
  const Uuid high({0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x42, 0xd3, 0xa4, 0x56, 0x42, 0x66, 0x14, 0x17,
                   0x40, 0x01});
  EXPECT_EQ(low.String(), "123e4567-e89b-42d3-a456-426614174000");
  EXPECT_EQ(Uuid().String(), "00000000-0000-0000-0000-000000000000");
  EXPECT_LT(low, high);
  EXPECT_NE(low, high);
  EXPECT_EQ(low, Uuid(low.bytes()));

  // The larger key is listed first, so finding 1 at the front shows that the map sorted them.
  std::map<Uuid, int> byUuid{{high, 2}, {low, 1}};
  EXPECT_EQ(byUuid.begin()->second, 1);
}

}  // namespace
}  // namespace base
