/*
 * Carries a command's answers to standard output and its messages to standard error. Answers go to
 * a sink, gathered into blocks by BufferedOutput; messages go through TargetScope::report, which
 * masks foreign text, adds a hint and then escapes the whole. The scope open on the thread gives
 * the target's name, and its hint, if it has one, replaces the process-wide one.
 */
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

namespace {
std::function<std::string(std::string_view)> errorHint;
// One per thread, so targets worked on in parallel each report under their own name.
thread_local TargetScope* currentTarget = nullptr;
}  // namespace

void SetErrorHint(std::function<std::string(std::string_view message)> hint) { errorHint = std::move(hint); }
OutputSink StdoutSink() { return WriteStdout; }

namespace {
constexpr size_t kBlock = 64 << 10;
}  // namespace

base::Error BufferedOutput::Add(std::string_view text) {
  if (err_) return err_;
  if (text.size() >= kBlock) {  // a large piece goes on as it is, not copied
    // What is buffered came earlier, so it goes out first to keep the pieces in order.
    if (Flush()) return err_;
    err_ = sink_(text);
    return err_;
  }
  buffer_ += text;
  return buffer_.size() >= kBlock ? Flush() : base::Error();
}

base::Error BufferedOutput::Flush() {
  if (!err_ && !buffer_.empty()) err_ = sink_(buffer_);
  // Cleared after a failure too, so text that can no longer be written does not pile up.
  buffer_.clear();
  return err_;
}

void TargetScope::report(std::string_view message, logging::Text text, bool hinted) {
  const auto& hint = currentTarget != nullptr && currentTarget->hint_ ? currentTarget->hint_ : errorHint;
  // A device's text may hold terminal controls: shown escaped, as the records show them.
  std::string shown(message);
  if (text == logging::Text::kForeign) {
    shown = logging::Redacted(message);
    if (!hinted && hint) shown += hint(message);
  }
  std::string escaped = base::EscapeNonPrintable(shown);
  if (currentTarget == nullptr) {
    logging::WriteStderr("gnmi: " + escaped + "\n");
    return;
  }
  logging::WriteStderr("gnmi: (" + base::EscapeNonPrintable(currentTarget->name_) + ") " + escaped + "\n");
  currentTarget->lastReported_ = std::move(escaped);
}

void ReportError(std::string_view message, logging::Text text) { TargetScope::report(message, text, false); }

void ReportHinted(std::string_view message) { TargetScope::report(message, logging::Text::kForeign, true); }

TargetScope::TargetScope(std::string name, std::function<std::string(std::string_view message)> hint)
    : name_(std::move(name)), hint_(std::move(hint)) {
  currentTarget = this;
}

// Sets nullptr rather than an earlier scope, and only for the thread it runs on, so a scope must
// end on the thread that opened it.
TargetScope::~TargetScope() { currentTarget = nullptr; }

const TargetScope* TargetScope::Current() { return currentTarget; }

}  // namespace probe
