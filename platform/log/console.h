#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/log/processExit.h"
#include "platform/log/standardError.h"

namespace logging {

// Levels, most severe first; a logger writes the records at or above its level.
enum class Level { Panic, Fatal, Error, Warning, Info, Debug, Trace };

// What a ConsoleLogger writes to and asks; the defaults serve the process.
struct ConsoleOptions {
  using Clock = std::chrono::system_clock;
  // Receives each whole record, one call per record, under the logger's lock.
  std::function<void(std::string_view record)> write = WriteStderr;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  // Asked once, when the first record is written: true picks the terminal layout.
  std::function<bool()> isTerminal = StderrIsTerminal;
  // Ends the process; must not return (the process aborts if it does).
  std::function<void(int status)> exit = ExitProcess;
};

// ConsoleLogger is the levelled logger of the probe. A record is written in one
// of two layouts, chosen when the first record is written:
//   terminal:  "\x1b[36mINFO\x1b[0m[0012] " + message left-justified in 44
//              columns + "\n": four upper-case letters of the level in its
//              colour, the whole seconds since the logger was made; what is
//              not printable in the message is written as base::Quote's
//              escapes, without quotes (base::EscapeNonPrintable);
//   otherwise: "time=\"2026-01-02T03:04:05+01:00\" level=info msg=text\n": local
//              RFC 3339 time, lower-case level; a value holding anything but
//              letters, digits and - . _ / @ ^ + is quoted with base::Quote (an
//              empty value is written bare: "msg=").
// Messages are never read as a format; every registered secret in them is
// replaced by "***" first (redaction.h). Any thread may log.
class ConsoleLogger {
 public:
  explicit ConsoleLogger(ConsoleOptions options = {});
  ConsoleLogger(const ConsoleLogger&) = delete;
  ConsoleLogger& operator=(const ConsoleLogger&) = delete;

  // Starts at Info.
  void SetLevel(Level level) { level_.store(level); }
  Level level() const { return level_.load(); }

  // Writes msg when level is at or above the logger's level.
  void Log(Level level, std::string_view msg);
  void Trace(std::string_view msg) { Log(Level::Trace, msg); }
  void Debug(std::string_view msg) { Log(Level::Debug, msg); }
  void Info(std::string_view msg) { Log(Level::Info, msg); }
  void Warn(std::string_view msg) { Log(Level::Warning, msg); }
  void Error(std::string_view msg) { Log(Level::Error, msg); }
  // Write the record, then end the process: Fatal with status 1, Panic with 2.
  [[noreturn]] void Fatal(std::string_view msg);
  [[noreturn]] void Panic(std::string_view msg);

 private:
  std::string format(Level level, std::string_view msg, ConsoleOptions::Clock::time_point now);
  [[noreturn]] void logAndExit(Level level, std::string_view msg, int status);

  ConsoleOptions options_;
  const ConsoleOptions::Clock::time_point created_;
  std::atomic<Level> level_{Level::Info};
  std::mutex mutex_;
  std::optional<bool> terminal_;  // guarded by mutex_; set by the first record
};

// The process-wide console logger.
ConsoleLogger& Console();
// Start-up step: makes the process-wide logger (level Info, standard error), so
// that its elapsed seconds count from start-up.
void InitConsole();

}  // namespace logging
