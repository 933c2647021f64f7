#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gnmiclient/config.h"
#include "platform/base/context.h"
#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace probe {

// The deadline of a unary call (the probe's Get, capabilities, get, set) when
// --timeout is not given. A stream (subscribe) has none unless it is given.
inline constexpr std::chrono::seconds kDefaultUnaryDeadline{10};

// The connection settings every subcommand shares, checked and with every
// file read: secrets in memory, PEM files staged (stagedFile.h). Defaults
// are the plain probe: plaintext, no compression, no proxy.
struct Connection {
  std::string address = "localhost:9339";
  std::string username = "admin";  // empty: no credentials are sent
  std::string password;
  bool tls = false;
  std::string caFile;  // staged copies of the operator's files
  std::string certFile;
  std::string keyFile;
  std::string token;
  std::string compression;          // "" or "gzip"
  std::string tlsServerName;        // the name the device's certificate must hold; empty: the address's host
  bool skipVerify = false;          // TLS without any check of the device's certificate
  bool proxyFromEnv = false;        // http_proxy and the like apply only then
  std::optional<std::chrono::nanoseconds> timeout;  // --timeout as given; zero: no deadline
  std::optional<gnmi::Encoding> encoding;           // --encoding, when given
};

// Whether calls go over TLS: asked for, or implied by a TLS setting.
bool UsesTls(const Connection& connection);

// The connection settings as given (command line, environment, file, a
// target's table), before any value is checked or any file read.
struct ConnectionSettings {
  std::string address = "localhost:9339";
  std::string username = "admin";
  std::string password, passwordFile, tokenFile, caFile, certFile, keyFile, compression, timeout, encoding,
      tlsServerName;
  bool tls = false, skipVerify = false, proxyFromEnv = false, insecureFileMode = false;
  bool passwordGiven = false, passwordFileGiven = false, tokenFileGiven = false, timeoutGiven = false,
       encodingGiven = false;

  // Every copy wipes the password it held (--password) when it goes.
  ConnectionSettings() = default;
  ConnectionSettings(const ConnectionSettings&) = default;
  ConnectionSettings& operator=(const ConnectionSettings&) = default;
  ~ConnectionSettings();
};

// Where a setting's value came from, as its errors name it: "--timeout" for
// the command line, "GNMI_TIMEOUT", "FILE:3: timeout". Given the option's name.
using SettingLabel = std::function<std::string(std::string_view option)>;

// The connection options as typed on the command line, and the rules that
// turn them into a Connection. Every subcommand and every target reads them
// through this one class, so the rules for secrets and files are the same
// everywhere.
class ConnectionOptions {
 public:
  ConnectionOptions() = default;
  ConnectionOptions(const ConnectionOptions&) = delete;
  ConnectionOptions& operator=(const ConnectionOptions&) = delete;
  ~ConnectionOptions();  // wipes the secrets it holds

  // Adds the options to app (the top-level command: subcommands fall through to it).
  void Add(CLI::App& app);
  // After parsing: the settings as the command line (with the file's and the
  // environment's in front of it) gave them.
  ConnectionSettings Given() const;
  // Each --address given, in order: a target each.
  const std::vector<std::string>& Addresses() const { return addresses_; }
  // Reads the files, checks every value. Errors are one line that names the
  // setting by label and never shows a secret. Once a secret is held, the
  // process is made non-dumpable (base::ProtectProcessMemory). A PEM file or
  // a secret's file named again (by another target) is read once.
  base::Result<Connection> Resolve(const ConnectionSettings& given, const SettingLabel& label);

 private:
  ConnectionSettings typed_;
  std::vector<std::string> addresses_;
  CLI::Option* passwordOption_ = nullptr;
  CLI::Option* passwordFileOption_ = nullptr;
  CLI::Option* tokenFileOption_ = nullptr;
  CLI::Option* timeoutOption_ = nullptr;
  CLI::Option* encodingOption_ = nullptr;
  std::map<std::string, std::string> staged_;  // a PEM file's path -> its staged copy
  // A secret's file (and whether its mode may let others read it) -> its first line.
  std::map<std::pair<std::string, bool>, std::string> secrets_;
  bool stdinRead_ = false;                     // "-" names standard input, which gives its bytes once
};

// The encodings --encoding names, lower case as typed.
base::Result<gnmi::Encoding> ParseEncoding(const std::string& text);

// The toolkit settings of a connection, and the call context of its RPCs:
// credentials as metadata (gnmi::NewContext), the settings under "config",
// the messages shown with --debug (WithDebugMessages) and the deadline:
// --timeout when given (zero: none), else kDefaultUnaryDeadline for a unary
// call and none for a stream.
enum class CallKind { kUnary, kStream };
std::shared_ptr<gnmi::Config> ToolkitConfig(const Connection& connection);
base::Context CallContext(const Connection& connection, const std::shared_ptr<gnmi::Config>& config,
                          CallKind kind = CallKind::kUnary);

}  // namespace probe
