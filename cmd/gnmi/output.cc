#include "cmd/gnmi/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/base/quote.h"
#include "platform/log/redaction.h"
#include "platform/log/standardError.h"

namespace probe {

base::Error WriteStdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::InternalError(std::string("standard output: ") + std::strerror(errno));
    if (n == 0) return base::InternalError("standard output: nothing written");
    text.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

void ReportError(std::string_view message) {
  // A device's text may hold terminal controls: shown escaped, as the records show them.
  logging::WriteStderr("gnmi: " + base::EscapeNonPrintable(logging::Redacted(message)) + "\n");
}

}  // namespace probe
