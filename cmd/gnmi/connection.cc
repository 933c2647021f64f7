#include "cmd/gnmi/connection.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "cmd/gnmi/address.h"
#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/stagedFile.h"
#include "gnmiclient/client.h"
#include "nucleus/callContext.h"
#include "platform/gnmi/metadata.h"
#include "platform/base/boundedFile.h"
#include "platform/base/secretMemory.h"
#include "platform/log/redaction.h"

namespace probe {

namespace {

struct EncodingName {
  std::string_view name;
  gnmi::Encoding encoding;
};
constexpr EncodingName kEncodings[] = {{"proto", gnmi::PROTO}, {"json", gnmi::JSON}, {"json_ietf", gnmi::JSON_IETF},
                                       {"bytes", gnmi::BYTES}, {"ascii", gnmi::ASCII}};

// gRPC aborts the process on metadata it cannot carry; the toolkit would
// refuse it too, but only here can the error name the option.
base::Error checkMetadata(const std::string& option, std::string_view header, const std::string& value) {
  if (gnmi::CheckMetadata(header, value)) {
    return base::InvalidArgumentError(option +
                                      ": holds a character that call metadata cannot carry (printable ASCII only)");
  }
  return {};
}

base::Result<std::string> readSecret(const std::string& option, const std::string& path, bool allowOpenMode) {
  if (path.empty()) return base::InvalidArgumentError(option + ": no file named");
  base::Result<std::string> line = base::ReadSecretLine(path, allowOpenMode);
  if (!line.ok()) return base::InvalidArgumentError(option + ": " + line.error().message());
  if (line->empty()) return base::InvalidArgumentError(option + ": the first line is empty");
  return line;
}

base::Result<std::string> stageWhenGiven(const std::string& option, const std::string& path) {
  if (path.empty()) return std::string();
  return StagePemFile(option, path);
}

}  // namespace

base::Result<gnmi::Encoding> ParseEncoding(const std::string& text) {
  for (const EncodingName& entry : kEncodings) {
    if (entry.name == text) return entry.encoding;
  }
  return base::InvalidArgumentError("--encoding: must be one of proto, json, json_ietf, bytes, ascii");
}

void ConnectionOptions::Add(CLI::App& app) {
  app.add_option("--address", typed_.address,
                 "gNMI target of the device: HOST:PORT, [IPv6]:PORT or unix:///PATH")
      ->capture_default_str();
  app.add_option("--username", typed_.username, "user name sent to the device (empty: no credentials)")
      ->capture_default_str();
  passwordOption_ = app.add_option("--password", password_,
                                   "password sent to the device (prefer --password-file: options are "
                                   "visible in the process list)");
  passwordFileOption_ = app.add_option("--password-file", passwordFile_,
                                       "file whose first line is the password (readable by its owner only)")
                            ->excludes(passwordOption_);
  app.add_flag("--tls", typed_.tls, "use TLS (implied by --ca-file, --cert-file and --token-file)");
  app.add_option("--ca-file", caFile_, "PEM file of the CAs the device's certificate must chain to "
                                       "(default: the system's trusted roots)");
  app.add_option("--cert-file", certFile_, "PEM client certificate (needs --key-file)");
  app.add_option("--key-file", keyFile_, "PEM private key of the client certificate (needs --cert-file)");
  tokenFileOption_ = app.add_option("--token-file", tokenFile_,
                                    "file whose first line is a bearer token sent with every call");
  app.add_flag("--insecure-file-mode", insecureFileMode_,
               "accept password and token files that group or others may read");
  app.add_option("--compression", typed_.compression, "compression of every call: \"gzip\" or empty");
  timeoutOption_ = app.add_option("--timeout", timeout_,
                                  std::string("deadline of the call, e.g. 10s, 500ms, 1m30s, at most ") +
                                      kLongestDurationText + " (default: none)");
  encodingOption_ = app.add_option("--encoding", encoding_,
                                   "encoding asked of the device by the probe and get: proto (default), json, "
                                   "json_ietf, bytes, ascii");
}

base::Result<Connection> ConnectionOptions::Resolve() {
  Connection connection = typed_;
  if (base::Error err = CheckAddress("--address", connection.address); err) return err;
  if (connection.compression != "" && connection.compression != "gzip") {
    return base::InvalidArgumentError("--compression: only \"gzip\" (or empty for none) is supported");
  }
  if (!certFile_.empty() && keyFile_.empty()) return base::InvalidArgumentError("--cert-file needs --key-file");
  if (certFile_.empty() && !keyFile_.empty()) return base::InvalidArgumentError("--key-file needs --cert-file");
  if (timeoutOption_->count() > 0) {
    auto duration = ParseDuration(timeout_);
    if (!duration.ok()) return base::InvalidArgumentError("--timeout: " + duration.error().message());
    connection.timeout = *duration;
  }
  if (encodingOption_->count() > 0) {
    auto encoding = ParseEncoding(encoding_);
    if (!encoding.ok()) return encoding.error();
    connection.encoding = *encoding;
  }
  if (base::Error err = checkMetadata("--username", "username", connection.username); err) return err;

  // Secrets last, so that nothing else can fail once one is held; and no core
  // file or other process may see them from here on.
  if (base::Error err = base::ProtectProcessMemory(); err) return err;
  if (passwordFileOption_->count() > 0) {
    auto line = readSecret("--password-file", passwordFile_, insecureFileMode_);
    if (!line.ok()) return line.error();
    connection.password = std::move(*line);
    if (base::Error err = checkMetadata("--password-file", "password", connection.password); err) return err;
  } else if (passwordOption_->count() > 0) {
    if (password_.empty()) return base::InvalidArgumentError("--password: the password is empty");
    connection.password = password_;
    base::WipeSecret(password_);
    if (base::Error err = checkMetadata("--password", "password", connection.password); err) return err;
  } else if (!connection.username.empty()) {
    // Without a user name no credentials are sent (a token alone may do).
    return base::InvalidArgumentError("a password is required: give --password-file FILE (or --password)");
  }
  if (tokenFileOption_->count() > 0) {
    auto line = readSecret("--token-file", tokenFile_, insecureFileMode_);
    if (!line.ok()) return line.error();
    connection.token = std::move(*line);
    if (base::Error err = checkMetadata("--token-file", "authorization", connection.token); err) return err;
  }
  // A device may echo them in its error texts: no record or error line shows them.
  logging::RedactSecret(connection.password);
  logging::RedactSecret(connection.token);

  auto ca = stageWhenGiven("--ca-file", caFile_);
  if (!ca.ok()) return ca.error();
  auto cert = stageWhenGiven("--cert-file", certFile_);
  if (!cert.ok()) return cert.error();
  auto key = stageWhenGiven("--key-file", keyFile_);
  if (!key.ok()) return key.error();
  connection.caFile = *ca;
  connection.certFile = *cert;
  connection.keyFile = *key;
  return connection;
}

std::shared_ptr<gnmi::Config> ToolkitConfig(const Connection& connection) {
  auto config = std::make_shared<gnmi::Config>();
  config->Addr = connection.address;
  config->Password = connection.password;
  config->Username = connection.username;
  config->TLS = connection.tls;
  config->CAFile = connection.caFile;
  config->CertFile = connection.certFile;
  config->KeyFile = connection.keyFile;
  config->Token = connection.token;
  config->Compression = connection.compression;
  return config;
}

base::Context CallContext(const Connection& connection, const std::shared_ptr<gnmi::Config>& config) {
  base::Context ctx = gnmi::NewContext(base::Context::Background(), *config);
  ctx = nucleus::WithConfig(ctx, config);
  if (connection.timeout) ctx = ctx.WithTimeout(*connection.timeout);
  return ctx;
}

}  // namespace probe
