#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace probe {

// What the operator asked for on the command line. Defaults are the plain
// probe: plaintext, no compression, no deadline.
struct Settings {
  std::string address = "localhost:9339";
  std::string username = "admin";
  std::string password;
  bool tls = false;
  std::string caFile;
  std::string certFile;
  std::string keyFile;
  std::string token;
  std::string compression;
  std::optional<std::chrono::nanoseconds> timeout;
};

// The parsed command line: either settings to probe with, or a text to print
// on standard output before exiting with status 0 (--help, --version).
struct Command {
  Settings settings;
  std::optional<std::string> print;
};

// Parses argv. Errors (unknown option, missing password, unreadable secret
// file, bad duration) come back as one line of text fit for standard error.
// Secrets never appear in an error text.
base::Result<Command> ParseSettings(const std::vector<std::string>& args);

// Parses a duration such as "500ms", "10s", "1m30s" or "2h"; a bare number
// of seconds is accepted too.
base::Result<std::chrono::nanoseconds> ParseDuration(const std::string& text);

}  // namespace probe
