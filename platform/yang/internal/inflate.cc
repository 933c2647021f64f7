#include "platform/yang/internal/inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/yang/internal/crc32.h"

namespace yang {

namespace {

constexpr size_t kHeaderSize = 10;
constexpr size_t kTrailerSize = 8;
// Deflate cannot expand data by more than this factor; a larger output size is
// a lie that would otherwise make us allocate gigabytes.
constexpr uint64_t kMaxRatio = 1032;

enum Flag : uint8_t { kText = 1, kHeaderCrc = 2, kExtra = 4, kName = 8, kComment = 16, kReserved = 0xE0 };

base::Error gzipError(std::string detail) {
  return base::DataLossError("schema document: " + detail);
}
base::Error corrupt() { return gzipError("corrupt or truncated gzip data"); }

uint32_t le32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The offset of the deflate data behind the member header, or 0 when the
// header is malformed or cut short.
size_t deflateStart(const unsigned char* in, size_t size) {
  const uint8_t flags = in[3];
  if (in[2] != 8 || (flags & kReserved) != 0) return 0;
  size_t at = kHeaderSize;
  if (flags & kExtra) {
    if (at + 2 > size) return 0;
    at += 2 + (in[at] | size_t{in[at + 1]} << 8);
  }
  for (Flag text : {kName, kComment}) {
    if (flags & text) {
      while (at < size && in[at] != 0) ++at;
      ++at;
    }
  }
  if (flags & kHeaderCrc) at += 2;
  return at < size ? at : 0;
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

base::Result<Inflated> Inflate(std::string_view gzip, size_t padding) {
  const auto* in = reinterpret_cast<const unsigned char*>(gzip.data());
  const size_t size = gzip.size();
  if (size >= 2 && (in[0] != 0x1f || in[1] != 0x8b)) return gzipError("not gzip data");
  if (size < kHeaderSize + kTrailerSize) return gzipError("truncated gzip data");
  const size_t start = deflateStart(in, size);
  if (start == 0) return corrupt();

  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return base::ResourceExhaustedError("schema document: out of memory");

  // The trailer's size is right unless bytes follow the member; then the output
  // buffer grows until the data fits or could not come from this much input.
  const uint64_t limit = size * kMaxRatio;
  uint64_t room = le32(in + size - 4);
  if (room > limit) room = size * 4;
  Inflated out;
  size_t consumed = 0;
  for (;;) {
    out.capacity = room + padding;
    // A text of a huge page or more gets huge pages to its end: it is freed
    // once read, so rounding it up costs memory for a moment and saves a fault
    // per 4 KiB of its tail. A smaller one would pay to clear a whole page.
    const size_t huge = out.capacity < kHugePage ? 0 : (out.capacity + kHugePage - 1) / kHugePage * kHugePage;
    out.bytes = NewBlock(out.capacity, huge);
    if (!out.bytes) return base::ResourceExhaustedError("schema document: out of memory");
    const libdeflate_result result = libdeflate_deflate_decompress_ex(
        decompressor.get(), in + start, size - start, out.bytes.get(), room, &consumed, &out.size);
    if (result == LIBDEFLATE_SUCCESS) break;
    if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room == limit) return corrupt();
    room = std::min(std::max<uint64_t>(room * 2, size * 4), limit);
  }

  const size_t trailer = start + consumed;
  if (trailer + kTrailerSize > size) return corrupt();
  const uint32_t crc = Crc32(out.bytes.get(), out.size);
  if (le32(in + trailer) != crc || le32(in + trailer + 4) != static_cast<uint32_t>(out.size)) return corrupt();
  if (trailer + kTrailerSize != size) {
    return gzipError(std::to_string(size - trailer - kTrailerSize) + " bytes of trailing data after the gzip stream");
  }
  return out;
}

}  // namespace yang
