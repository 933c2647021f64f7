#include "cmd/gnmi/output.h"

#include <unistd.h>

#include <string>

#include "platform/base/quote.h"
#include "platform/base/writeAll.h"
#include "platform/log/redaction.h"
#include "platform/log/standardError.h"

namespace probe {

base::Error WriteStdout(std::string_view text) {
  base::Error err = base::WriteAll(STDOUT_FILENO, text);
  return err ? base::InternalError("standard output: " + err.message()) : err;
}

void ReportError(std::string_view message) {
  // A device's text may hold terminal controls: shown escaped, as the records show them.
  logging::WriteStderr("gnmi: " + base::EscapeNonPrintable(logging::Redacted(message)) + "\n");
}

}  // namespace probe
