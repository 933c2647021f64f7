/*
 * Keeps secrets out of reach by overwriting strings in place and by turning off process dumps
 * through two kernel settings.
 */
#include "platform/base/secretMemory.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace base {

void WipeSecret(std::string& secret) {
  // explicit_bzero is glibc's store that the optimiser must keep.
  explicit_bzero(secret.data(), secret.size());
  // Must follow the wipe: once cleared, size() is 0 and no byte would be overwritten.
  secret.clear();
}

Error ProtectProcessMemory() {
  if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
    return InternalError(std::string("prctl(PR_SET_DUMPABLE): ") + std::strerror(errno));
  }
  const rlimit noCore{0, 0};
  if (::setrlimit(RLIMIT_CORE, &noCore) != 0) {
    return InternalError(std::string("setrlimit(RLIMIT_CORE): ") + std::strerror(errno));
  }
  return {};
}

}  // namespace base
