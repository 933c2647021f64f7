/*
 * Unpacks gzip data into one buffer sized up front from the length in the last four input bytes,
 * so that length is checked before anything is allocated.
 */
#include "platform/yang/inflate.h"

#include <libdeflate.h>

#include <cstdint>
#include <string>

namespace yang {

namespace {

constexpr size_t kGzipFraming = 18;  // 10 header bytes, 8 trailer bytes
// Deflate cannot expand data by more than this factor; a larger ISIZE is a lie
// that would otherwise make us allocate gigabytes.
constexpr uint64_t kMaxRatio = 1032;

base::Error gzipError(std::string detail) {
  return base::Error::New("schema document: " + detail, base::Code::kDataLoss);
}

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

base::Result<Inflated> Inflate(std::string_view gzip, size_t padding) {
  const auto* in = reinterpret_cast<const unsigned char*>(gzip.data());
  // Tested before the length, so short input with wrong magic bytes is "not gzip data"; zero or
  // one byte counts as truncated.
  if (gzip.size() >= 2 && (in[0] != 0x1f || in[1] != 0x8b)) return gzipError("not gzip data");
  if (gzip.size() < kGzipFraming) return gzipError("truncated gzip data");

  const unsigned char* trailer = in + gzip.size() - 4;
  // Little-endian: bytes 00 01 00 00 give 256. Widening first keeps the shift by 24 out of int's
  // sign bit.
  const uint64_t isize = uint64_t{trailer[0]} | uint64_t{trailer[1]} << 8 | uint64_t{trailer[2]} << 16 |
                         uint64_t{trailer[3]} << 24;
  // For example, 100 input bytes may claim at most 103200.
  if (isize > gzip.size() * kMaxRatio) return gzipError("corrupt or truncated gzip data");

  std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) return base::Error::New("schema document: out of memory", base::Code::kResourceExhausted);

  Inflated out;
  // The decompressor is told only isize, so the padding stays unwritten and uninitialised.
  out.capacity = isize + padding;
  out.bytes = std::make_unique_for_overwrite<char[]>(out.capacity);
  size_t consumed = 0;
  size_t produced = 0;
  const libdeflate_result result = libdeflate_gzip_decompress_ex(decompressor.get(), gzip.data(), gzip.size(),
                                                                 out.bytes.get(), isize, &consumed, &produced);
  // Because produced is passed, libdeflate accepts output shorter than the buffer; the comparison
  // rejects it.
  if (result != LIBDEFLATE_SUCCESS || produced != isize) return gzipError("corrupt or truncated gzip data");
  if (consumed != gzip.size()) {
    return gzipError(std::to_string(gzip.size() - consumed) + " bytes of trailing data after the gzip stream");
  }
  out.size = produced;
  return out;
}

}  // namespace yang
