#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/log/console.h"

namespace probe {

// Writes text to standard output in as few write(2) calls as it takes, so a
// line is never split between threads. A failed write (a full disk, a closed
// descriptor) is an error "standard output: <reason>": an answer that was not
// shown must not end with status 0.
base::Error WriteStdout(std::string_view text);

// Where a subcommand's answer goes: standard output (StdoutSink) for one
// device; a caller serving several gives each its own. An error ends the answer.
using OutputSink = std::function<base::Error(std::string_view text)>;
OutputSink StdoutSink();

// Gathers small pieces of an answer and hands them to a sink in blocks, so
// that an answer of millions of lines costs few writes and one block of memory.
class BufferedOutput {
 public:
  explicit BufferedOutput(const OutputSink& sink) : sink_(sink) {}
  // The first error of the sink stays; later pieces are dropped.
  base::Error Add(std::string_view text);
  base::Error Flush();

 private:
  const OutputSink& sink_;
  std::string buffer_;
  base::Error err_;
};

// Writes "gnmi: " + message + "\n" to standard error in one piece, with
// control characters escaped and, unless the text is the command's own
// (a usage error, which never repeats a value), the password and token of
// this run shown as ***.
void ReportError(std::string_view message, logging::Text text = logging::Text::kForeign);
// ReportError for a foreign text that already carries its hint (a target's
// outcome, as reported within its scope): masked and escaped, no hint added.
void ReportHinted(std::string_view message);

// While it lives, the work on this thread is one target's of a run across
// several: ReportError names the target ("gnmi: (NAME) MESSAGE", the target
// slot of the subscription lines) and the scope keeps the last message
// reported, the target's outcome for the run's summary. A hint given here
// (for the target's own settings) takes the place of SetErrorHint's. Scopes
// do not nest.
class TargetScope {
 public:
  explicit TargetScope(std::string name, std::function<std::string(std::string_view message)> hint = {});
  ~TargetScope();
  TargetScope(const TargetScope&) = delete;
  TargetScope& operator=(const TargetScope&) = delete;
  // The last message ReportError wrote within the scope, as written (without
  // the "gnmi: (NAME) " lead); empty when none was.
  const std::string& lastReported() const { return lastReported_; }
  // The scope open on this thread, or nullptr.
  static const TargetScope* Current();

 private:
  friend void ReportError(std::string_view message, logging::Text text);
  friend void ReportHinted(std::string_view message);
  // Both of them: the message to standard error, hinted unless `hinted` says it is.
  static void report(std::string_view message, logging::Text text, bool hinted);
  std::string name_;
  std::function<std::string(std::string_view message)> hint_;
  std::string lastReported_;
};

// What ReportError appends to a foreign text (a failed call's): a hint for
// the run's settings. Set once, before any thread starts.
void SetErrorHint(std::function<std::string(std::string_view message)> hint);

}  // namespace probe
