#include "cmd/gnmi/output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/base/quote.h"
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
  // A device's text may hold terminal controls: shown escaped, as the records show them.
  logging::WriteStderr("gnmi: " + base::EscapeNonPrintable(logging::Redacted(message)) + "\n");
}

}  // namespace probe
