/*
 * Formats levelled log records and hands each to the writer in one call. log builds the record,
 * with the message redacted, before it takes the mutex, so slow formatting does not hold up other
 * threads. Fatal uses the same path, then adds the call trace and ends the process. InitAuxiliary
 * creates the shared logger and a background thread that flushes stdio.
 */
#include "platform/log/auxiliary.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/log/callTrace.h"
#include "platform/log/redaction.h"

namespace logging {
namespace {

constexpr std::string_view kNotice = "ERROR: logging before flag.Parse: ";
constexpr auto kFlushInterval = std::chrono::seconds(30);

constexpr AuxiliaryFlag kFlags[] = {
    {"log_dir", "", "If non-empty, write log files in this directory"},
    {"logtostderr", "false", "log to standard error instead of files"},
    {"alsologtostderr", "false", "log to standard error as well as files"},
    {"stderrthreshold", "2", "logs at or above this threshold go to stderr"},
    {"v", "0", "log level for V logs"},
    {"vmodule", "", "comma-separated list of pattern=N settings for file-filtered logging"},
    {"log_backtrace_at", ":0", "when logging hits line file:N, emit a stack trace"},
};

std::string_view baseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string header(char severity, AuxiliaryOptions::Clock::time_point now, int pid,
                   std::string_view file, int line) {
  const auto sinceEpoch = now.time_since_epoch();
  // floor rounds to the earlier second, which keeps micros from going negative: -0.25 s becomes
  // second -1 and 750000 microseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch - seconds);
  const time_t clock = static_cast<time_t>(seconds.count());
  struct tm fields {};
  // Fills a struct of this call's own; localtime would share one between threads.
  localtime_r(&clock, &fields);
  char buffer[128];
  // Only the short fixed part goes through the buffer. The file name has no length limit, so it is
  // appended to the string instead.
  std::snprintf(buffer, sizeof buffer, "%c%02d%02d %02d:%02d:%02d.%06lld %7d ", severity,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                static_cast<long long>(micros.count()), pid);
  std::string out = buffer;
  out.append(baseName(file));
  out += ':';
  out += std::to_string(line);
  out += "] ";
  return out;
}

}  // namespace

void AuxiliaryLogger::log(char severity, const char* file, int line, std::string_view msg) {
  std::string record(kNotice);
  record += header(severity, options_.now(), options_.pid, file, line);
  record.append(Redacted(msg));
  record += '\n';
  // Taken after the time was read, so two threads' records can appear out of timestamp order.
  std::lock_guard lock(mutex_);
  options_.write(record);
}

void AuxiliaryLogger::Fatal(const char* file, int line, std::string_view msg) {
  log('F', file, line, msg);
  options_.write(CallTrace());
  options_.exit(255);
  // Reached only if the exit function returns; it keeps the [[noreturn]] promise.
  std::abort();
}

// The span views a static array, so it stays valid for the whole run.
std::span<const AuxiliaryFlag> AuxiliaryFlags() { return kFlags; }

AuxiliaryLogger& Auxiliary() {
  // Built on first use, and C++ makes concurrent first calls wait for it, so logging works before
  // InitAuxiliary too.
  static AuxiliaryLogger logger;
  return logger;
}

void InitAuxiliary() {
  static std::once_flag started;
  std::call_once(started, [] {
    Auxiliary();
    // Records are unbuffered; what can wait in a buffer is the stdio output of
    // the rest of the process.
    std::thread([] {
      for (;;) {
        std::this_thread::sleep_for(kFlushInterval);
        // A null argument flushes every open output stream.
        std::fflush(nullptr);
      }
    }).detach();
  });
}

}  // namespace logging
