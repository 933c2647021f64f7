#include "platform/log/console.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/base/quote.h"
#include "platform/base/rfc3339.h"
#include "platform/base/utf8.h"
#include "platform/log/redaction.h"

namespace logging {
namespace {

struct LevelStyle {
  std::string_view name;      // key=value layout
  std::string_view terminal;  // terminal layout, four letters
  int colour;                 // ANSI foreground colour
};

// Indexed by Level.
constexpr LevelStyle kLevelStyles[] = {
    {"panic", "PANI", 31}, {"fatal", "FATA", 31}, {"error", "ERRO", 31},  {"warning", "WARN", 33},
    {"info", "INFO", 36},  {"debug", "DEBU", 37}, {"trace", "TRAC", 37},
};

constexpr size_t kMessageColumns = 44;

const LevelStyle& styleOf(Level level) { return kLevelStyles[static_cast<size_t>(level)]; }

bool isBareChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '/' || c == '@' || c == '^' || c == '+';
}

// An empty value holds no character that needs quoting, so it is written bare.
void appendValue(std::string& out, std::string_view value) {
  if (std::all_of(value.begin(), value.end(), isBareChar)) {
    out.append(value);
  } else {
    out += base::Quote(value);
  }
}

}  // namespace

ConsoleLogger::ConsoleLogger(ConsoleOptions options)
    : options_(std::move(options)), created_(options_.now()) {}

void ConsoleLogger::Log(Level level, std::string_view msg, Text text) {
  if (level > level_.load()) return;
  const auto now = options_.now();
  // Before escaping or quoting, which would change how a secret reads.
  const std::string shown = text == Text::kOwn ? std::string(msg) : Redacted(msg);
  std::lock_guard lock(mutex_);
  options_.write(format(level, shown, now));
}

std::string ConsoleLogger::format(Level level, std::string_view msg,
                                  ConsoleOptions::Clock::time_point now) {
  if (!terminal_) terminal_ = options_.isTerminal();
  const LevelStyle& style = styleOf(level);
  std::string out;
  if (*terminal_) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - created_).count();
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "\x1b[%dm%.*s\x1b[0m[%04lld] ", style.colour,
                  static_cast<int>(style.terminal.size()), style.terminal.data(),
                  static_cast<long long>(elapsed));
    out = prefix;
    // A device's text must not drive the reader's terminal.
    const std::string shown = base::EscapeNonPrintable(msg);
    out.append(shown);
    // Columns are code points, as a reader's terminal shows them; escaped
    // text is valid UTF-8.
    const size_t columns = base::CountCodePoints(shown);
    if (columns < kMessageColumns) out.append(kMessageColumns - columns, ' ');
  } else {
    out = "time=";
    appendValue(out, base::FormatRFC3339(now));
    out += " level=";
    out.append(style.name);
    out += " msg=";
    appendValue(out, msg);
  }
  out += '\n';
  return out;
}

void ConsoleLogger::logAndExit(Level level, std::string_view msg, int status) {
  Log(level, msg);
  options_.exit(status);
  std::abort();
}

void ConsoleLogger::Fatal(std::string_view msg) { logAndExit(Level::Fatal, msg, 1); }
void ConsoleLogger::Panic(std::string_view msg) { logAndExit(Level::Panic, msg, 2); }

ConsoleLogger& Console() {
  static ConsoleLogger logger;
  return logger;
}

void InitConsole() { Console(); }

}  // namespace logging
