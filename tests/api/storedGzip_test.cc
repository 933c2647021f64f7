/*
 * Checks StoredGzip by unpacking its output again at sizes around the block limit, and by
 * comparing exact bytes for a short input.
 */
#include "api/proto/storedGzip.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/inflate.h"

namespace cliapi {
namespace {

// The i / 251 term breaks the 256-byte period of i * 131: byte 0 is 0 but byte 256 is 1. Misplaced
// data is thus more likely to show.
std::string patterned(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 251) & 0xff);
  return data;
}

TEST(StoredGzip, RoundTripsAcrossBlockBoundaries) {
  struct Case {
    size_t size;
    size_t blocks;
  };
  constexpr Case kCases[] = {{0, 1}, {1, 1}, {1200, 1}, {65535, 1}, {65536, 2}, {131070, 2}, {200000, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    std::string data = patterned(c.size);
    std::string gzip = StoredGzip(data);
    // 10 bytes of header and 8 of trailer make 18, and each stored block adds 5. Size 65536 needs
    // two blocks: 65536 + 18 + 10 = 65564. Empty input still has one block, giving 23 bytes.
    EXPECT_EQ(gzip.size(), data.size() + 18 + 5 * c.blocks);
    EXPECT_EQ(testing::Gunzip(gzip), data);
  }
}

TEST(StoredGzip, FixedHeaderAndLittleEndianTrailer) {
  std::string gzip = StoredGzip("abc");
  EXPECT_EQ(gzip.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10));
  // One final stored block: BFINAL=1, LEN=3, NLEN=~3.
  EXPECT_EQ(gzip.substr(10, 5), std::string("\x01\x03\x00\xfc\xff", 5));
  // CRC-32 of "abc" is 0x352441c2.
  EXPECT_EQ(gzip.substr(18), std::string("\xc2\x41\x24\x35\x03\x00\x00\x00", 8));
}

}  // namespace
}  // namespace cliapi
