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

OutputSink StdoutSink() { return WriteStdout; }

namespace {
constexpr size_t kBlock = 64 << 10;
}  // namespace

base::Error BufferedOutput::Add(std::string_view text) {
  if (err_) return err_;
  if (text.size() >= kBlock) {  // a large piece goes on as it is, not copied
    if (Flush()) return err_;
    err_ = sink_(text);
    return err_;
  }
  buffer_ += text;
  return buffer_.size() >= kBlock ? Flush() : base::Error();
}

base::Error BufferedOutput::Flush() {
  if (!err_ && !buffer_.empty()) err_ = sink_(buffer_);
  buffer_.clear();
  return err_;
}

void ReportError(std::string_view message, logging::Text text) {
  // A device's text may hold terminal controls: shown escaped, as the records show them.
  const std::string shown = text == logging::Text::kOwn ? std::string(message) : logging::Redacted(message);
  logging::WriteStderr("gnmi: " + base::EscapeNonPrintable(shown) + "\n");
}

}  // namespace probe
