#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "gnmiclient/config.h"
#include "platform/base/context.h"
#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace probe {

// The connection settings every subcommand shares, checked and with every
// file read: secrets in memory, PEM files staged (stagedFile.h). Defaults
// are the plain probe: plaintext, no compression, no deadline.
struct Connection {
  std::string address = "localhost:9339";
  std::string username = "admin";
  std::string password;
  bool tls = false;
  std::string caFile;  // staged copies of the operator's files
  std::string certFile;
  std::string keyFile;
  std::string token;
  std::string compression;
  std::optional<std::chrono::nanoseconds> timeout;
  std::optional<gnmi::Encoding> encoding;  // --encoding, when given
};

// The connection options as typed on the command line, and the rules that
// turn them into a Connection. Every subcommand reads them through this one
// class, so the rules for secrets and files are the same everywhere.
class ConnectionOptions {
 public:
  // Adds the options to app (the top-level command: subcommands fall through to it).
  void Add(CLI::App& app);
  // After parsing: reads the files, checks every value. Errors are one line
  // that names the option and never shows a secret. Once a secret is held,
  // the process is made non-dumpable (base::ProtectProcessMemory).
  base::Result<Connection> Resolve();

 private:
  Connection typed_;
  std::string password_, passwordFile_, tokenFile_, caFile_, certFile_, keyFile_, timeout_, encoding_;
  bool insecureFileMode_ = false;
  CLI::Option* passwordOption_ = nullptr;
  CLI::Option* passwordFileOption_ = nullptr;
  CLI::Option* tokenFileOption_ = nullptr;
  CLI::Option* timeoutOption_ = nullptr;
  CLI::Option* encodingOption_ = nullptr;
};

// The encodings --encoding names, lower case as typed.
base::Result<gnmi::Encoding> ParseEncoding(const std::string& text);

// The toolkit settings of a connection, and the call context of its RPCs:
// credentials as metadata (gnmi::NewContext), the settings under "config" and
// the deadline of --timeout.
std::shared_ptr<gnmi::Config> ToolkitConfig(const Connection& connection);
base::Context CallContext(const Connection& connection, const std::shared_ptr<gnmi::Config>& config);

}  // namespace probe
