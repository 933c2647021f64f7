#include "cmd/gnmi/telemetryOutputs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <string_view>

#include "cmd/gnmi/stagedFile.h"
#include "platform/base/boundedFile.h"
#include "platform/log/redaction.h"

namespace probe {

namespace {

base::Result<std::string> secretLine(const std::string& option, const std::string& path) {
  base::Result<std::string> line = base::ReadSecretLine(path, false);
  if (!line.ok()) return base::InvalidArgumentError(option + ": " + line.error().message());
  if (line->empty()) return base::InvalidArgumentError(option + ": the first line is empty");
  logging::RedactSecret(*line);
  return line;
}

base::Result<std::string> stagedPem(const std::string& option, const std::string& path) {
  if (path.empty()) return std::string();
  return StagePemFile(option, path, base::kInputWait);
}

// Whether a server of a NATS URL list ("nats://a:1,nats://b:2") names a user
// or token before its host ("nats://user:secret@host:port").
bool urlHoldsCredentials(std::string_view urls) {
  for (size_t start = 0; start <= urls.size();) {
    const size_t end = std::min(urls.find(',', start), urls.size());
    std::string_view url = urls.substr(start, end - start);
    if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) url.remove_prefix(scheme + 3);
    if (url.substr(0, url.find('/')).find('@') != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

void TelemetryOptions::Add(CLI::App& app) {
  app.add_option("--prometheus", typed_.prometheus,
                 "serve the subscription's numeric leaves on http://ADDR/metrics for Prometheus (HOST:PORT)");
  app.add_option("--nats", natsUrl_, "publish every update to NATS JetStream at URL (nats://HOST:PORT, tls://...)");
  app.add_option("--subject", typed_.subject, "subject prefix of the NATS messages: PREFIX.TARGET.PATH-TOKENS")
      ->capture_default_str();
  app.add_option("--nats-buffer", typed_.natsBuffer,
                 "updates held while NATS is unreachable; beyond, the oldest are dropped and counted")
      ->capture_default_str();
  app.add_option("--nats-replicas", typed_.natsReplicas,
                 "copies the servers of a NATS cluster keep of the stream (and of collect's lease bucket) made here")
      ->check(CLI::Range(1, 5))
      ->capture_default_str();
  app.add_option("--nats-streams", typed_.natsStreams,
                 "JetStream streams sharing the targets, each on a NATS connection of its own: 1 holds PREFIX.>, "
                 "more are NAME-0 .. NAME-(N-1)")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  app.add_option("--nats-user", natsUser_, "NATS user name (with --nats-password-file)");
  app.add_option("--nats-password-file", natsPasswordFile_, "file whose first line is the NATS user's password");
  app.add_option("--nats-token-file", natsTokenFile_, "file whose first line is the NATS token");
  app.add_option("--nats-creds-file", natsCredsFile_, "NATS credentials file (user JWT and NKey seed)");
  app.add_flag("--nats-tls", natsTls_, "TLS to NATS (implied by tls:// and the --nats-*-file PEM options)");
  app.add_option("--nats-ca-file", natsCa_, "PEM file of the CAs the NATS server's certificate must chain to");
  app.add_option("--nats-cert-file", natsCert_, "PEM client certificate for NATS (needs --nats-key-file)");
  app.add_option("--nats-key-file", natsKey_, "PEM private key of the NATS client certificate");
}

base::Result<TelemetrySettings> TelemetryOptions::Resolve() {
  TelemetrySettings settings = typed_;
  const bool natsOptionGiven = !natsUser_.empty() || !natsPasswordFile_.empty() || !natsTokenFile_.empty() ||
                               !natsCredsFile_.empty() || natsTls_ || !natsCa_.empty() || !natsCert_.empty() ||
                               !natsKey_.empty();
  if (natsUrl_.empty()) {
    if (natsOptionGiven) return base::InvalidArgumentError("the --nats-* options need --nats URL");
    return settings;
  }
  if (urlHoldsCredentials(natsUrl_)) {
    // They would stand in the process list and in every connection error.
    return base::InvalidArgumentError(
        "--nats: a URL holds no credentials; give --nats-user with --nats-password-file, --nats-token-file or "
        "--nats-creds-file");
  }
  if (settings.natsBuffer == 0) return base::InvalidArgumentError("--nats-buffer: must be at least 1");
  const int credentials = (!natsPasswordFile_.empty() ? 1 : 0) + (!natsTokenFile_.empty() ? 1 : 0) +
                          (!natsCredsFile_.empty() ? 1 : 0);
  if (credentials > 1) {
    return base::InvalidArgumentError(
        "--nats-password-file, --nats-token-file and --nats-creds-file: give one of them at most");
  }
  if (natsUser_.empty() != natsPasswordFile_.empty()) {
    return base::InvalidArgumentError("--nats-user and --nats-password-file go together");
  }
  if (natsCert_.empty() != natsKey_.empty()) {
    return base::InvalidArgumentError("--nats-cert-file and --nats-key-file go together");
  }
  telemetry::NatsSettings nats;
  nats.url = natsUrl_;
  nats.user = natsUser_;
  nats.tls = natsTls_ || natsUrl_.starts_with("tls://");
  if (!natsPasswordFile_.empty()) {
    auto password = secretLine("--nats-password-file", natsPasswordFile_);
    if (!password.ok()) return password.error();
    nats.password = std::move(*password);
  }
  if (!natsTokenFile_.empty()) {
    auto token = secretLine("--nats-token-file", natsTokenFile_);
    if (!token.ok()) return token.error();
    nats.token = std::move(*token);
  }
  if (!natsCredsFile_.empty()) {
    auto staged = StageSecretFile("--nats-creds-file", natsCredsFile_, false);
    if (!staged.ok()) return staged.error();
    nats.credentialsFile = std::move(*staged);
  }
  for (auto [option, path, staged] : {std::tuple{"--nats-ca-file", &natsCa_, &nats.caFile},
                                      std::tuple{"--nats-cert-file", &natsCert_, &nats.certFile},
                                      std::tuple{"--nats-key-file", &natsKey_, &nats.keyFile}}) {
    auto pem = stagedPem(option, *path);
    if (!pem.ok()) return pem.error();
    *staged = std::move(*pem);
  }
  settings.nats = std::move(nats);
  return settings;
}

}  // namespace probe
