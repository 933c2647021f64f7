/*
 * Inflates a gzip member in one call, into a buffer sized from the member's own trailer.
 */
#include "tests/api/inflate.h"

#include <cstdint>
#include <memory>

#include <libdeflate.h>

namespace cliapi::testing {

std::optional<std::string> Gunzip(std::string_view gzip) {
  // A 10-byte header and an 8-byte trailer are the least a member can have.
  if (gzip.size() < 18) return std::nullopt;
  // The trailer's length field sizes the output; libdeflate checks it again.
  auto tail = reinterpret_cast<const unsigned char*>(gzip.data() + gzip.size() - 4);
  // The length is little-endian: bytes 2c 01 00 00 give 300. The last byte is widened to unsigned
  // first, as shifting it by 24 could overflow an int.
  size_t size = tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<uint32_t>(tail[3]) << 24;
  std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  std::string out(size, '\0');
  size_t consumed = 0;
  size_t produced = 0;
  if (libdeflate_gzip_decompress_ex(decompressor.get(), gzip.data(), gzip.size(), out.data(), out.size(),
                                    &consumed, &produced) != LIBDEFLATE_SUCCESS ||
      consumed != gzip.size() || produced != size) {
    return std::nullopt;
  }
  return out;
}

}  // namespace cliapi::testing
