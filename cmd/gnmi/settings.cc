#include "cmd/gnmi/settings.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/quote.h"

namespace probe {

namespace {

constexpr const char* kVersion = "gnmi 0.1.0 (gNMI 0.7.0)";

constexpr const char* kDescription =
    "Probes one gNMI device: asks for the names of all its interfaces, decodes the\n"
    "answer into the device's OpenConfig data tree and reports the failures as log\n"
    "records on standard error.";

// The first line of a secret file, without its line end.
base::Result<std::string> readFirstLine(const std::string& option, const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return base::Error::New(option + ": cannot read " + base::Quote(path) + ": " + std::strerror(errno),
                            base::Code::kInvalidArgument);
  }
  std::string line;
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

struct Unit {
  std::string_view name;
  std::chrono::nanoseconds size;
};
constexpr Unit kUnits[] = {{"ns", std::chrono::nanoseconds(1)}, {"us", std::chrono::microseconds(1)},
                           {"ms", std::chrono::milliseconds(1)}, {"s", std::chrono::seconds(1)},
                           {"m", std::chrono::minutes(1)},       {"h", std::chrono::hours(1)}};

}  // namespace

base::Result<std::chrono::nanoseconds> ParseDuration(const std::string& text) {
  auto invalid = [&] {
    return base::Error::New("invalid duration " + base::Quote(text) + " (use e.g. 500ms, 10s, 1m30s)",
                            base::Code::kInvalidArgument);
  };
  if (text.empty()) return invalid();
  std::chrono::nanoseconds total{0};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t numberEnd = pos;
    while (numberEnd < text.size() && (std::isdigit(static_cast<unsigned char>(text[numberEnd])) || text[numberEnd] == '.')) {
      ++numberEnd;
    }
    if (numberEnd == pos) return invalid();
    double number = 0;
    try {
      number = std::stod(text.substr(pos, numberEnd - pos));
    } catch (const std::exception&) {
      return invalid();
    }
    size_t unitEnd = numberEnd;
    while (unitEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[unitEnd]))) ++unitEnd;
    std::string_view unit(text.data() + numberEnd, unitEnd - numberEnd);
    std::chrono::nanoseconds size = std::chrono::seconds(1);
    if (!unit.empty()) {
      const Unit* found = nullptr;
      for (const Unit& candidate : kUnits) {
        if (candidate.name == unit) found = &candidate;
      }
      if (found == nullptr) return invalid();
      size = found->size;
    } else if (unitEnd != text.size() || pos != 0) {
      return invalid();  // a bare number is allowed only on its own
    }
    total += std::chrono::nanoseconds(static_cast<int64_t>(number * static_cast<double>(size.count())));
    pos = unitEnd;
  }
  if (total.count() <= 0) return invalid();
  return total;
}

base::Result<Command> ParseSettings(const std::vector<std::string>& args) {
  Command command;
  Settings& settings = command.settings;
  std::string password, passwordFile, tokenFile, timeout;

  CLI::App app(kDescription, args.empty() ? "gnmi" : args[0]);
  app.set_version_flag("--version", kVersion);
  app.add_option("--address", settings.address, "gNMI target of the device, host:port")
      ->capture_default_str();
  app.add_option("--username", settings.username, "user name sent to the device (empty: no credentials)")
      ->capture_default_str();
  auto* passwordOption = app.add_option("--password", password,
                                        "password sent to the device (prefer --password-file: options are "
                                        "visible in the process list)");
  auto* passwordFileOption = app.add_option("--password-file", passwordFile, "file whose first line is the password")
      ->excludes(passwordOption);
  app.add_flag("--tls", settings.tls, "use TLS (implied by --ca-file, --cert-file and --token-file)");
  app.add_option("--ca-file", settings.caFile, "PEM file of the CAs the device's certificate must chain to "
                                               "(default: the system's trusted roots)");
  app.add_option("--cert-file", settings.certFile, "PEM client certificate (needs --key-file)");
  app.add_option("--key-file", settings.keyFile, "PEM private key of the client certificate");
  app.add_option("--token-file", tokenFile, "file whose first line is a bearer token sent with every call");
  app.add_option("--compression", settings.compression, "compression of every call: \"gzip\" or empty");
  app.add_option("--timeout", timeout, "deadline of the Get call, e.g. 10s (default: none)");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  if (!reversed.empty()) reversed.pop_back();  // the program name
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    command.print = app.help();
    return command;
  } catch (const CLI::CallForVersion&) {
    command.print = std::string(kVersion) + "\n";
    return command;
  } catch (const CLI::ParseError& e) {
    return base::Error::New(e.what(), base::Code::kInvalidArgument);
  }

  if (passwordFileOption->count() > 0) {
    auto line = readFirstLine("--password-file", passwordFile);
    if (!line.ok()) return line.error();
    password = *line;
  } else if (passwordOption->count() == 0) {
    return base::Error::New("a password is required: give --password-file FILE (or --password)",
                            base::Code::kInvalidArgument);
  }
  settings.password = password;
  if (!tokenFile.empty()) {
    auto line = readFirstLine("--token-file", tokenFile);
    if (!line.ok()) return line.error();
    if (line->empty()) {
      return base::Error::New("--token-file: " + base::Quote(tokenFile) + " holds no token",
                              base::Code::kInvalidArgument);
    }
    settings.token = *line;
  }
  if (!timeout.empty()) {
    auto duration = ParseDuration(timeout);
    if (!duration.ok()) return base::Error::New("--timeout: " + duration.error().message(), base::Code::kInvalidArgument);
    settings.timeout = *duration;
  }
  return command;
}

}  // namespace probe
