#pragma once

#include <string>
#include <string_view>

namespace probe {

// Writes text to standard output in as few write(2) calls as it takes, so a
// line is never split between threads. Write errors are dropped, as the
// subscription lines drop theirs.
void WriteStdout(std::string_view text);

// Writes "gnmi: " + message + "\n" to standard error in one piece, with the
// password and token of this run shown as *** and control characters escaped.
void ReportError(std::string_view message);

}  // namespace probe
