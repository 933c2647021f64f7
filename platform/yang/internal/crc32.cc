#include "platform/yang/internal/crc32.h"

#include <libdeflate.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace yang {

namespace {

#if defined(__x86_64__)

// x^n modulo the CRC's polynomial, bit-reflected as the CRC's bits are and
// shifted one place to line up with a carry-less product: multiplying a
// 64-bit half by it moves that half n - 32 bits further on in the message.
constexpr uint64_t foldConstant(unsigned n) {
  uint64_t remainder = 1;
  for (unsigned i = 0; i < n; ++i) {
    remainder <<= 1;
    if (remainder >> 32 != 0) remainder ^= 0x104C11DB7;
  }
  uint64_t reflected = 0;
  for (unsigned bit = 0; bit < 32; ++bit) reflected |= (remainder >> bit & 1) << (31 - bit);
  return reflected << 1;
}
// The published constants of the 128-bit fold.
static_assert(foldConstant(128 + 32) == 0x1751997d0 && foldConstant(128 - 32) == 0xccaa009e);

// Every 128-bit lane of x carried distance bits on and added to next: the
// lane's first half (in message order) has 64 bits further to go.
template <unsigned Distance>
[[gnu::target("avx512f,vpclmulqdq")]] inline __m512i fold(__m512i x, __m512i next) {
  const long long first = static_cast<long long>(foldConstant(Distance + 32));
  const long long second = static_cast<long long>(foldConstant(Distance - 32));
  const __m512i k = _mm512_set_epi64(second, first, second, first, second, first, second, first);
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00), _mm512_clmulepi64_epi128(x, k, 0x11), next,
                                   0x96);
}

[[gnu::target("avx512f,vpclmulqdq")]] inline __m512i load(const unsigned char* at) {
  return _mm512_loadu_si512(at);
}

// Four 64-byte accumulators, 256 bytes apart, so that the multiplications of
// one step do not wait on each other. size >= 256.
[[gnu::target("avx512f,vpclmulqdq")]] uint32_t crc32Folded(const unsigned char* p, size_t size) {
  // The CRC's initial value, all ones, is added to the first four bytes.
  __m512i x0 = _mm512_xor_si512(load(p), _mm512_maskz_set1_epi32(1, -1));
  __m512i x1 = load(p + 64);
  __m512i x2 = load(p + 128);
  __m512i x3 = load(p + 192);
  p += 256;
  size -= 256;
  for (; size >= 256; p += 256, size -= 256) {
    x0 = fold<2048>(x0, load(p));
    x1 = fold<2048>(x1, load(p + 64));
    x2 = fold<2048>(x2, load(p + 128));
    x3 = fold<2048>(x3, load(p + 192));
  }
  __m512i x = fold<512>(fold<512>(fold<512>(x0, x1), x2), x3);
  for (; size >= 64; p += 64, size -= 64) x = fold<512>(x, load(p));
  // The four lanes carried to the last one's place: 384, 256 and 128 bits on.
  const __m512i k = _mm512_set_epi64(0, 0, static_cast<long long>(foldConstant(128 - 32)),
                                     static_cast<long long>(foldConstant(128 + 32)),
                                     static_cast<long long>(foldConstant(256 - 32)),
                                     static_cast<long long>(foldConstant(256 + 32)),
                                     static_cast<long long>(foldConstant(384 - 32)),
                                     static_cast<long long>(foldConstant(384 + 32)));
  const __m512i lanes = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, k, 0x00),
                                                  _mm512_clmulepi64_epi128(x, k, 0x11),
                                                  _mm512_maskz_mov_epi64(0xC0, x), 0x96);
  // These 16 bytes leave the same remainder as everything read so far; the
  // CRC of them from a zero state, then of the tail, ends the work.
  alignas(64) unsigned char each[64];
  _mm512_store_si512(each, lanes);
  const auto lane = [&](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(each + 16 * i)); };
  alignas(16) unsigned char folded[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(folded),
                  _mm_xor_si128(_mm_xor_si128(lane(0), lane(1)), _mm_xor_si128(lane(2), lane(3))));
  return libdeflate_crc32(libdeflate_crc32(0xFFFFFFFF, folded, sizeof folded), p, size);
}

bool canFold() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq"); }

#endif

}  // namespace

uint32_t Crc32(const void* data, size_t size) {
#if defined(__x86_64__)
  // Below a few hundred bytes the set-up costs more than it saves.
  if (size >= 512 && canFold()) return crc32Folded(static_cast<const unsigned char*>(data), size);
#endif
  return libdeflate_crc32(0, data, size);
}

}  // namespace yang
