/*
 * Sends a buffer to a file descriptor, shortening the view by what each write took; empty text
 * makes no system call.
 */
#include "platform/base/writeAll.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {

Error WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return InternalError(std::strerror(errno));
    // Without this the view would not shrink and the loop could spin.
    if (n == 0) return InternalError("nothing written");
    text.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

}  // namespace base
