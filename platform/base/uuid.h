#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace base {

// A Uuid is the 16 bytes of an RFC 4122 UUID. The default value is the nil
// UUID (all zero). Ordered and hashable, so it can key std::map and
// std::unordered_map.
class Uuid {
 public:
  Uuid() = default;
  explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A random version 4 UUID with the RFC 4122 variant, from getrandom(2).
  // Fails only when the kernel yields no randomness.
  static Result<Uuid> NewRandom();

  // The canonical form: 32 lower-case hex digits in groups 8-4-4-4-12.
  std::string String() const;
  const std::array<uint8_t, 16>& bytes() const { return bytes_; }

  friend auto operator<=>(const Uuid&, const Uuid&) = default;
  friend bool operator==(const Uuid&, const Uuid&) = default;

 private:
  std::array<uint8_t, 16> bytes_{};
};

}  // namespace base

template <>
struct std::hash<base::Uuid> {
  size_t operator()(const base::Uuid& uuid) const noexcept {
    // The bytes are random, so any eight of them make a good hash.
    size_t value = 0;
    for (size_t i = 0; i < sizeof value; ++i) value = value << 8 | uuid.bytes()[i];
    return value;
  }
};
