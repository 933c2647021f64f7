/*
 * Turns connection settings as given into a checked Connection, and that into the toolkit's config
 * and the context of a call. Parsing fills the members that Add bound, Given copies them and notes
 * which options were really present, and Resolve checks the values, stages the PEM files and reads
 * the secrets. The staged copies and secrets stay in the ConnectionOptions object between Resolve
 * calls, so one object should serve all targets of a run. ToolkitConfig and CallContext check
 * nothing themselves and rely on what Resolve let through.
 */
#include "cmd/gnmi/connection.h"

#include <grpc/grpc.h>
#include <grpc/grpc_security_constants.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>

#include "cmd/gnmi/address.h"
#include "cmd/gnmi/debugOutput.h"
#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/stagedFile.h"
#include "gnmiclient/client.h"
#include "nucleus/callContext.h"
#include "platform/base/boundedFile.h"
#include "platform/base/named.h"
#include "platform/base/secretMemory.h"
#include "platform/gnmi/metadata.h"
#include "platform/log/redaction.h"

namespace probe {

namespace {

constexpr base::Named<gnmi::Encoding> kEncodings[] = {{"proto", gnmi::PROTO},
                                                      {"json", gnmi::JSON},
                                                      {"json_ietf", gnmi::JSON_IETF},
                                                      {"bytes", gnmi::BYTES},
                                                      {"ascii", gnmi::ASCII}};

constexpr std::string_view kStandardInput = "-";

// gRPC aborts the process on metadata it cannot carry; the toolkit would
// refuse it too, but only here can the error name the setting.
base::Error checkMetadata(const std::string& label, std::string_view header, const std::string& value) {
  // A true result means the value was refused. The message leaves the value out, since it may be a
  // password or token.
  if (gnmi::CheckMetadata(header, value)) {
    return base::InvalidArgumentError(label +
                                      ": holds a character that call metadata cannot carry (printable ASCII only)");
  }
  return {};
}

// A file of a secret or a PEM file waits for a pipe's writer no longer than
// the run's own deadline would.
std::chrono::milliseconds inputWait(const std::optional<std::chrono::nanoseconds>& timeout) {
  // Zero means no deadline, so it gets the full kInputWait, just like a timeout that was not
  // given.
  if (!timeout || timeout->count() == 0) return base::kInputWait;
  // Rounding up keeps a short timeout from becoming no wait at all: 500 microseconds gives 1 ms,
  // not 0. A timeout longer than kInputWait is cut to it.
  return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*timeout), std::chrono::milliseconds(1),
                    std::chrono::milliseconds(base::kInputWait));
}

base::Result<std::chrono::nanoseconds> parseTimeout(const std::string& text) {
  // A bare 0 has no unit and is taken before ParseDuration sees it. The zero is kept as a value,
  // which CallContext tells apart from no timeout given.
  if (text == "0") return std::chrono::nanoseconds(0);
  return ParseDuration(text);
}

}  // namespace

base::Result<gnmi::Encoding> ParseEncoding(const std::string& text) {
  if (const auto encoding = base::FindNamed(kEncodings, text)) return *encoding;
  return base::InvalidArgumentError("--encoding: must be one of proto, json, json_ietf, bytes, ascii");
}

// CLI11 keeps references to the members bound here and writes to them while parsing, so this
// object must outlive the parse. The option pointers are kept for Given, which asks them whether
// they were used.
void ConnectionOptions::Add(CLI::App& app) {
  // One value per -a keeps the words after it, such as paths, from being taken as more addresses.
  // The default is shown from typed_, because addresses_ stays empty until the option is used.
  app.add_option("-a,--address", addresses_,
                 "gNMI target of the device: HOST:PORT, [IPv6]:PORT or unix:///PATH; repeated, a target each")
      ->allow_extra_args(false)
      ->default_str(typed_.address);
  app.add_option("-u,--username", typed_.username,
                 "user name sent with the password (empty: no credentials; not sent with a token or client "
                 "certificate and no password)")
      ->capture_default_str();
  passwordOption_ = app.add_option("--password", typed_.password,
                                   "password sent to the device (prefer --password-file: options are "
                                   "visible in the process list)");
  passwordFileOption_ = app.add_option("--password-file", typed_.passwordFile,
                                       "file whose first line is the password (readable by its owner only; "
                                       "- for standard input)")
                            ->excludes(passwordOption_);
  app.add_flag("--tls", typed_.tls, "use TLS (implied by --ca-file, --cert-file and --token-file)");
  app.add_option("--ca-file", typed_.caFile, "PEM file of the CAs the device's certificate must chain to "
                                             "(default: the system's trusted roots)");
  app.add_option("--cert-file", typed_.certFile, "PEM client certificate (needs --key-file)");
  app.add_option("--key-file", typed_.keyFile, "PEM private key of the client certificate (needs --cert-file)");
  app.add_option("--tls-server-name", typed_.tlsServerName,
                 "name the device's certificate must hold (default: the host of --address)");
  app.add_flag("--skip-verify", typed_.skipVerify,
               "use TLS without checking the device's certificate (lab use; a warning is written each run)");
  tokenFileOption_ = app.add_option("--token-file", typed_.tokenFile,
                                    "file whose first line is a bearer token sent with every call (- for "
                                    "standard input)");
  app.add_flag("--insecure-file-mode", typed_.insecureFileMode,
               "accept password and token files that group or others may read, and configuration files that "
               "group or others may write or another user owns");
  app.add_option("--compression", typed_.compression, "compression of every call: gzip, or none (the default)");
  app.add_flag("--proxy-from-env", typed_.proxyFromEnv,
               "reach the device through the proxy that http_proxy, https_proxy, grpc_proxy and no_proxy name "
               "(default: those variables are ignored)");
  timeoutOption_ = app.add_option("--timeout", typed_.timeout,
                                  std::string("deadline of each call, e.g. 10s, 500ms, 1m30s, at most ") +
                                      kLongestDurationText + "; 0 for none (default: 10s, none for subscribe)");
  encodingOption_ = app.add_option("-e,--encoding", typed_.encoding,
                                   "encoding asked of the device by the probe and get: proto (default), json, "
                                   "json_ietf, bytes, ascii");
}

ConnectionSettings::~ConnectionSettings() { base::WipeSecret(password); }

ConnectionOptions::~ConnectionOptions() {
  // The map's keys are only paths and a mode flag, so wiping the values is enough.
  for (auto& [file, secret] : secrets_) base::WipeSecret(secret);
}

// Needs Add to have run, since the option pointers are null before it. The Given flags separate an
// empty value from an absent one: an empty --password is refused by Resolve, while an absent one
// just means there is no password.
ConnectionSettings ConnectionOptions::Given() const {
  ConnectionSettings given = typed_;
  // Only the first address goes in here; the others are reached through Addresses(). With none
  // typed, the default address stays.
  if (!addresses_.empty()) given.address = addresses_.front();
  given.passwordGiven = passwordOption_->count() > 0;
  given.passwordFileGiven = passwordFileOption_->count() > 0;
  given.tokenFileGiven = tokenFileOption_->count() > 0;
  given.timeoutGiven = timeoutOption_->count() > 0;
  given.encodingGiven = encodingOption_->count() > 0;
  return given;
}

// Works in three stages, stopping at the first error: values that need no file, then PEM files,
// then secrets. It changes staged_, secrets_ and stdinRead_ without a lock, so calls on one object
// must not overlap.
base::Result<Connection> ConnectionOptions::Resolve(const ConnectionSettings& given, const SettingLabel& label) {
  auto invalid = [&](std::string_view option, const std::string& why) {
    return base::InvalidArgumentError(label(option) + ": " + why);
  };
  Connection connection;
  connection.address = given.address;
  connection.username = given.username;
  connection.tls = given.tls;
  connection.tlsServerName = given.tlsServerName;
  connection.skipVerify = given.skipVerify;
  connection.proxyFromEnv = given.proxyFromEnv;
  if (base::Error err = CheckAddress(label("--address"), connection.address); err) return err;
  // Both "none" and an empty text leave the connection's compression empty, the one form later
  // code sees for no compression.
  if (given.compression == "gzip") {
    connection.compression = "gzip";
  } else if (given.compression != "" && given.compression != "none") {
    return invalid("--compression", "only \"gzip\" or \"none\" is supported");
  }
  // Certificate and key are accepted only as a pair. Later code relies on this when it looks at
  // certFile alone to tell whether there is a client certificate.
  if (!given.certFile.empty() && given.keyFile.empty()) {
    return base::InvalidArgumentError(label("--cert-file") + " needs --key-file");
  }
  if (given.certFile.empty() && !given.keyFile.empty()) {
    return base::InvalidArgumentError(label("--key-file") + " needs --cert-file");
  }
  // A made-up port lets the address check judge a bare name: "router1" is tested as "router1:1".
  // The check's own message is replaced, as it could speak of a port nobody typed.
  if (!given.tlsServerName.empty()) {
    if (base::Error err = CheckAddress(label("--tls-server-name"), given.tlsServerName + ":1"); err) {
      return invalid("--tls-server-name", "not a host name");
    }
  }
  // When not given, the timeout stays unset rather than taking a default here, because the default
  // depends on the kind of call and is chosen in CallContext.
  if (given.timeoutGiven) {
    auto duration = parseTimeout(given.timeout);
    if (!duration.ok()) return invalid("--timeout", duration.error().message() + ", or 0 for none");
    connection.timeout = *duration;
  }
  if (given.encodingGiven) {
    auto encoding = ParseEncoding(given.encoding);
    // ParseEncoding's message starts with --encoding, so the text is repeated here under the label
    // of the setting's real source.
    if (!encoding.ok()) return invalid("--encoding", "must be one of proto, json, json_ietf, bytes, ascii");
    connection.encoding = *encoding;
  }
  if (base::Error err = checkMetadata(label("--username"), "username", connection.username); err) return err;
  // Standard input can supply only one of the two secrets. Testing it here reports the clash
  // before any file is read.
  if (given.passwordFileGiven && given.tokenFileGiven && given.passwordFile == kStandardInput &&
      given.tokenFile == kStandardInput) {
    return invalid("--token-file", "standard input is already the password's");
  }

  const std::chrono::milliseconds wait = inputWait(connection.timeout);
  // The cache is keyed by path alone, so a PEM file named as both certificate and key is staged
  // once. An empty path gives an empty result, meaning not set, and a failed copy is not
  // remembered.
  auto stage = [&](std::string_view option, const std::string& path) -> base::Result<std::string> {
    if (path.empty()) return std::string();
    auto found = staged_.find(path);
    if (found != staged_.end()) return found->second;
    auto copy = StagePemFile(label(option), path, wait);
    if (copy.ok()) staged_.emplace(path, *copy);
    return copy;
  };
  auto ca = stage("--ca-file", given.caFile);
  if (!ca.ok()) return ca.error();
  auto cert = stage("--cert-file", given.certFile);
  if (!cert.ok()) return cert.error();
  auto key = stage("--key-file", given.keyFile);
  if (!key.ok()) return key.error();
  connection.caFile = *ca;
  connection.certFile = *cert;
  connection.keyFile = *key;

  // Secrets last, so that nothing else can fail once one is held; and no core
  // file or other process may see them from here on.
  if (base::Error err = base::ProtectProcessMemory(); err) return err;
  auto readSecret = [&](std::string_view option, const std::string& path) -> base::Result<std::string> {
    if (path.empty()) return invalid(option, "no file named");
    const bool fromStdin = path == kStandardInput;
    // Tested before the cache, so a second use of "-", even for another target, is refused rather
    // than answered with the line read earlier.
    if (fromStdin && stdinRead_) return invalid(option, "standard input was read already");
    // A fleet's targets mostly name one file: it is read (and its mode checked) once.
    const std::pair<std::string, bool> file{path, given.insecureFileMode};
    // The mode flag is part of the key: a file read for a target that accepts loose permissions
    // does not serve one that doesn't, which reads it again with its own mode check.
    if (auto found = secrets_.find(file); found != secrets_.end()) return found->second;
    base::Result<std::string> line =
        base::ReadSecretLine(fromStdin ? "/dev/stdin" : path, given.insecureFileMode, wait);
    // Set even when the read failed, since some of the input may already have been consumed.
    if (fromStdin) stdinRead_ = true;
    if (!line.ok()) return invalid(option, line.error().message());
    if (line->empty()) return invalid(option, "the first line is empty");
    // The read's block is the bound's size; a fleet's targets each keep an exact copy.
    std::string exact(line->data(), line->size());
    // Must follow the copy above, which needs the bytes. The copy put in secrets_ is wiped by the
    // destructor.
    base::WipeSecret(*line);
    secrets_.emplace(file, exact);
    return exact;
  };
  // The command line refuses both options together. Should the settings still hold both, the file
  // wins and the typed password is not looked at.
  if (given.passwordFileGiven) {
    auto line = readSecret("--password-file", given.passwordFile);
    if (!line.ok()) return line.error();
    connection.password = std::move(*line);
    if (base::Error err = checkMetadata(label("--password-file"), "password", connection.password); err) return err;
  } else if (given.passwordGiven) {
    if (given.password.empty()) return invalid("--password", "the password is empty");
    connection.password = given.password;
    if (base::Error err = checkMetadata(label("--password"), "password", connection.password); err) return err;
  }
  if (given.tokenFileGiven) {
    auto line = readSecret("--token-file", given.tokenFile);
    if (!line.ok()) return line.error();
    connection.token = std::move(*line);
    if (base::Error err = checkMetadata(label("--token-file"), "authorization", connection.token); err) return err;
  }
  // Credentials follow what was given: a password goes with the user name; a
  // token or a client certificate alone authenticates without them.
  if (connection.password.empty() && !connection.username.empty()) {
    // With the default user name "admin" and only a token, the name is dropped and the token goes
    // alone; with neither token nor certificate, the missing password is an error. An empty user
    // name skips this test, which is how --username= sends no credentials.
    if (!connection.token.empty() || !connection.certFile.empty()) {
      connection.username.clear();
    } else {
      return base::InvalidArgumentError(
          "a password is required: give --password-file FILE, or --username= to send no credentials");
    }
  }
  // A device may echo them in its error texts: no record or error line shows them.
  logging::RedactSecret(connection.password);
  logging::RedactSecret(connection.token);
  return connection;
}

// The key file needs no test, because Resolve refuses one without a certificate. A user name and
// password alone do not turn TLS on.
bool UsesTls(const Connection& connection) {
  return connection.tls || connection.skipVerify || !connection.tlsServerName.empty() || !connection.caFile.empty() ||
         !connection.certFile.empty() || !connection.token.empty();
}

std::shared_ptr<gnmi::Config> ToolkitConfig(const Connection& connection) {
  auto config = std::make_shared<gnmi::Config>();
  config->Addr = connection.address;
  config->Password = connection.password;
  config->Username = connection.username;
  // Takes the derived answer, not the tls flag alone: a connection with just a CA file has tls
  // false and must still use TLS.
  config->TLS = UsesTls(connection);
  config->SkipVerify = connection.skipVerify;
  config->CAFile = connection.caFile;
  config->CertFile = connection.certFile;
  config->KeyFile = connection.keyFile;
  config->Token = connection.token;
  config->Compression = connection.compression;
  // gRPC reads the proxy variables itself unless told not to; a lab device
  // at 127.0.0.1 would otherwise be reached through a proxy.
  if (!connection.proxyFromEnv) {
    config->DialOptions.push_back([](grpc::ChannelArguments& args) { args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0); });
  }
  if (!connection.tlsServerName.empty()) {
    // The name is captured by value because the config keeps this function and may run it after
    // the connection is gone. It changes the name the certificate is checked against, not the
    // address dialled.
    config->DialOptions.push_back(
        [name = connection.tlsServerName](grpc::ChannelArguments& args) { args.SetSslTargetNameOverride(name); });
  }
  return config;
}

// Each step wraps the context before it, so the one returned carries the credentials, the config,
// the debug output and the deadline together. The timeout is set as the context is made, so each
// call should get a new one.
base::Context CallContext(const Connection& connection, const std::shared_ptr<gnmi::Config>& config, CallKind kind) {
  base::Context ctx = gnmi::NewContext(base::Context::Background(), *config);
  ctx = nucleus::WithConfig(ctx, config);
  ctx = WithDebugMessages(ctx, connection.address);
  std::optional<std::chrono::nanoseconds> deadline = connection.timeout;
  // With no timeout given, a unary call gets 10 seconds and a stream none. A given 500ms applies
  // to either kind, and a given 0 counts as present, so it blocks the default here and then sets
  // no deadline below.
  if (!deadline && kind == CallKind::kUnary) deadline = kDefaultUnaryDeadline;
  if (deadline && deadline->count() > 0) ctx = ctx.WithTimeout(*deadline);
  return ctx;
}

}  // namespace probe
