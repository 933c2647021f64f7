#include "cmd/gnmi/output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/log/redaction.h"
#include "platform/log/standardError.h"

namespace probe {

void WriteStdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void ReportError(std::string_view message) {
  logging::WriteStderr(logging::Redacted("gnmi: " + std::string(message) + "\n"));
}

}  // namespace probe
