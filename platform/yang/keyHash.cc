#include "platform/yang/keyHash.h"

#include <random>

namespace yang {

namespace {

struct HashKey {
  uint64_t k0;
  uint64_t k1;
};

HashKey randomKey() {
  std::random_device device;
  auto draw = [&device] { return (uint64_t{device()} << 32) | device(); };
  return {draw(), draw()};
}

}  // namespace

uint64_t KeyHash(std::string_view bytes) {
  static const HashKey kKey = randomKey();
  // SipHash-1-3: short keys cost a few rounds, and the key keeps collisions
  // out of an outsider's reach.
  return SipHash<1, 3>(kKey.k0, kKey.k1, bytes);
}

}  // namespace yang
