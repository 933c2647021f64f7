#include "platform/log/standardError.h"

#include <unistd.h>

#include <cerrno>

namespace logging {

void WriteStderr(std::string_view record) {
  while (!record.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, record.data(), record.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    record.remove_prefix(static_cast<size_t>(n));
  }
}

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace logging
