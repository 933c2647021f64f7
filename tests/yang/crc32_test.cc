#include "platform/yang/internal/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// zlib's CRC-32 is the reference: the same polynomial, written apart from
// both of ours.
uint32_t zlibCrc32(const unsigned char* data, size_t size) {
  return static_cast<uint32_t>(::crc32(0, data, static_cast<uInt>(size)));
}

TEST(Crc32, KnownCheckValue) {
  const char text[] = "123456789";
  EXPECT_EQ(yang::Crc32(text, 9), 0xCBF43926u);
  EXPECT_EQ(yang::Crc32(text, 0), 0u);
}

// Lengths on both sides of each step of the wide fold (512 bytes to start,
// 256 per step, 64 at the end, 16 left for the tail) and a large text, at
// every alignment the loads may meet.
TEST(Crc32, AgreesWithZlibAtEveryLengthAndAlignment) {
  std::mt19937 random(7);
  std::vector<unsigned char> bytes((1 << 20) + 300);
  for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
  std::vector<size_t> lengths = {511, 512, 513, 575, 576, 767, 768, 769, 831, 1023, 1024, 4111, (1 << 20) + 37};
  for (size_t length = 0; length < 160; ++length) lengths.push_back(length);
  for (size_t length : lengths) {
    for (size_t offset : {0, 1, 7, 16, 63}) {
      EXPECT_EQ(yang::Crc32(bytes.data() + offset, length), zlibCrc32(bytes.data() + offset, length))
          << length << " bytes at offset " << offset;
    }
  }
  // All ones and all zeros, where a lost initial value or a dropped carry shows.
  for (unsigned char fill : {0x00, 0xFF}) {
    std::vector<unsigned char> same(70'000, fill);
    EXPECT_EQ(yang::Crc32(same.data(), same.size()), zlibCrc32(same.data(), same.size())) << int{fill};
  }
}

}  // namespace
