/*
 * Creates random UUIDs from kernel randomness and prints them as text.
 */
#include "platform/base/uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace base {

Result<Uuid> Uuid::NewRandom() {
  std::array<uint8_t, 16> bytes;
  size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop asks
    // for the rest at the current offset.
    const ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return InternalError(std::string("getrandom: ") + std::strerror(errno));
    }
    filled += static_cast<size_t>(n);
  }
  bytes[6] = (bytes[6] & 0x0F) | 0x40;  // version 4
  bytes[8] = (bytes[8] & 0x3F) | 0x80;  // variant 10xx (RFC 4122)
  return Uuid(bytes);
}

std::string Uuid::String() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (size_t i = 0; i < bytes_.size(); ++i) {
    // These are byte indexes, two digits each: a dash before byte 4 follows eight digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kHex[bytes_[i] >> 4];
    out += kHex[bytes_[i] & 0x0F];
  }
  return out;
}

}  // namespace base
