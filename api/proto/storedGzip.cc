#include "api/proto/storedGzip.h"

#include <algorithm>
#include <cstdint>

#include <libdeflate.h>

namespace cliapi {
namespace {

// No modification time, no name, "unknown" operating system: the same input
// always gives the same bytes.
constexpr unsigned char kHeader[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xff};
constexpr size_t kMaxStoredBlock = 65535;

void appendLittleEndian16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>(value >> 8));
}

void appendLittleEndian32(std::string& out, uint32_t value) {
  appendLittleEndian16(out, static_cast<uint16_t>(value & 0xffff));
  appendLittleEndian16(out, static_cast<uint16_t>(value >> 16));
}

}  // namespace

std::string StoredGzip(std::string_view data) {
  size_t blocks = std::max<size_t>(1, (data.size() + kMaxStoredBlock - 1) / kMaxStoredBlock);
  std::string out;
  out.reserve(sizeof kHeader + data.size() + 5 * blocks + 8);
  out.append(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
  for (size_t block = 0; block < blocks; ++block) {
    std::string_view chunk = data.substr(block * kMaxStoredBlock, kMaxStoredBlock);
    // BFINAL in bit 0, BTYPE 00 (stored); the rest of the byte is padding.
    out.push_back(block + 1 == blocks ? 0x01 : 0x00);
    auto length = static_cast<uint16_t>(chunk.size());
    appendLittleEndian16(out, length);
    appendLittleEndian16(out, static_cast<uint16_t>(~length));
    out.append(chunk);
  }
  appendLittleEndian32(out, libdeflate_crc32(0, data.data(), data.size()));
  appendLittleEndian32(out, static_cast<uint32_t>(data.size()));
  return out;
}

}  // namespace cliapi
