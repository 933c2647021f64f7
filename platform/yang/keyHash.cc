#include "platform/yang/keyHash.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>

namespace yang {

namespace {

struct HashKey {
  uint64_t k0 = 0;
  uint64_t k1 = 0;
};

HashKey randomKey() {
  HashKey key;
  auto* bytes = reinterpret_cast<unsigned char*>(&key);
  size_t filled = 0;
  while (filled < sizeof key) {
    const ssize_t n = getrandom(bytes + filled, sizeof key - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    filled += static_cast<size_t>(n);
  }
  if (filled < sizeof key) {
    // Where the kernel's randomness is refused (a seccomp filter), the start
    // time and the address layout still differ from run to run.
    key.k0 ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    key.k1 ^= reinterpret_cast<uintptr_t>(&key);
  }
  return key;
}

}  // namespace

uint64_t KeyHash(std::string_view bytes) {
  static const HashKey kKey = randomKey();
  // SipHash-1-3: short keys cost a few rounds, and the key keeps collisions
  // out of an outsider's reach.
  return SipHash<1, 3>(kKey.k0, kKey.k1, bytes);
}

}  // namespace yang
