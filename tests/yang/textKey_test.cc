#include "platform/yang/textKey.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace yang {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

// TextKey must order exactly as std::string does, or lists walk their
// members in another order than before.
TEST(TextKeyTest, OrdersAsStdStringDoes) {
  std::vector<std::string> texts = {"", "a", "b", "Ethernet1", "Ethernet10", "Ethernet2", "Ethernet100000",
                                    "Ethernet99999", std::string("Ether\0net", 9), "Ethernet\xff", "Ethernet\x01",
                                    "abcdefgh", "abcdefghi", "abcdefgg", "abcdefgh\x80", "\xc3\xa9t\xc3\xa9"};
  // And many that share long prefixes and differ near word edges.
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    std::string text(random() % 20, 'x');
    for (char& c : text) c = "Ex\0\xff"[random() % 4];
    texts.push_back(text);
  }
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      ASSERT_EQ(sign(TextKey::Compare(a, b)), sign(a.compare(b))) << testing::PrintToString(a) << " "
                                                                   << testing::PrintToString(b);
    }
  }
}

}  // namespace
}  // namespace yang
