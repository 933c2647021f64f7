#pragma once

#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "platform/log/processExit.h"
#include "platform/log/standardError.h"

namespace logging {

// What an AuxiliaryLogger writes to and asks; the defaults serve the process.
struct AuxiliaryOptions {
  using Clock = std::chrono::system_clock;
  // Receives each record, and after a fatal record the call trace, one call each.
  std::function<void(std::string_view text)> write = WriteStderr;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  int pid = ::getpid();
  // Ends the process; must not return (the process aborts if it does).
  std::function<void(int status)> exit = ExitProcess;
};

// AuxiliaryLogger is the second levelled logger. It is never configured, so
// every record goes to standard error, each in one write and in this form:
//   "ERROR: logging before flag.Parse: F1220 05:04:38.123456   12345 file.cc:42] msg\n"
// the fixed notice, the severity letter, month and day, local time with
// microseconds, the pid right-aligned in 7 columns, the base name of the source
// file and the line. Every registered secret in a message is replaced by "***"
// (redaction.h). Any thread may log.
class AuxiliaryLogger {
 public:
  explicit AuxiliaryLogger(AuxiliaryOptions options = {}) : options_(std::move(options)) {}
  AuxiliaryLogger(const AuxiliaryLogger&) = delete;
  AuxiliaryLogger& operator=(const AuxiliaryLogger&) = delete;

  void Info(const char* file, int line, std::string_view msg) { log('I', file, line, msg); }
  void Warning(const char* file, int line, std::string_view msg) { log('W', file, line, msg); }
  void Error(const char* file, int line, std::string_view msg) { log('E', file, line, msg); }
  // Writes the record and the calling thread's call trace, then ends the
  // process with status 255 (stdio flushed, waiting at most 10 seconds).
  [[noreturn]] void Fatal(const char* file, int line, std::string_view msg);

 private:
  void log(char severity, const char* file, int line, std::string_view msg);

  AuxiliaryOptions options_;
  std::mutex mutex_;
};

// A setting the auxiliary logger offers on the command line. The command line
// is never handed to it, so these keep their defaults.
struct AuxiliaryFlag {
  std::string_view name;
  std::string_view defaultValue;
  std::string_view usage;
};
std::span<const AuxiliaryFlag> AuxiliaryFlags();

// The process-wide auxiliary logger.
AuxiliaryLogger& Auxiliary();
// Start-up step: makes the process-wide logger and starts its flush task, which
// flushes stdio every 30 seconds for the life of the process. Idempotent.
void InitAuxiliary();

}  // namespace logging
