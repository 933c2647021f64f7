#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when killed after the time limit
  std::string out;
  std::string err;
};

// What a run gets besides its arguments.
struct ProcessInput {
  std::optional<std::string> stdinText;  // written to its standard input, then closed (kept open
                                         // until the end when a signal is sent); none: /dev/null
  int signal = 0;                        // sent once `signalAfter` has passed (0: none)
  std::chrono::milliseconds signalAfter{0};
};

// Runs argv[0] with argv and collects its output. A process still running
// after `limit` is killed.
ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const ProcessInput& input = {});

// The lines of an output, without their newlines.
std::vector<std::string> OutputLines(const std::string& text);

// build/bin/<name>, from the GNMI_BIN_DIR that ctest sets.
std::string BinaryPath(const std::string& name);

}  // namespace testsupport
