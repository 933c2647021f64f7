#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "telemetry/collectorFigures.h"
#include "telemetry/jetStreamSink.h"
#include "telemetry/metricsEndpoint.h"
#include "telemetry/natsConnection.h"
#include "telemetry/prometheusSink.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace probe {

// Where subscriptions go besides the terminal, as the options gave them.
struct TelemetrySettings {
  std::string prometheus;                    // --prometheus ADDR; empty: none
  std::optional<telemetry::NatsSettings> nats;  // --nats URL and its credentials; none: no NATS
  std::string subject = "gnmi";              // --subject PREFIX
  size_t natsBuffer = 100000;                // --nats-buffer N
  int natsReplicas = 1;                      // --nats-replicas N
  int natsStreams = 1;                       // --nats-streams N
};

// The options of those outputs. NATS secrets come from files only, read by
// the rules of every secret file (owner-only modes, bounded reads).
class TelemetryOptions {
 public:
  void Add(CLI::App& app);
  // Reads the files; errors name the option and never show a secret.
  base::Result<TelemetrySettings> Resolve();

 private:
  TelemetrySettings typed_;
  std::string natsUser_, natsPasswordFile_, natsTokenFile_, natsCredsFile_, natsCa_, natsCert_, natsKey_;
  std::string natsUrl_;
  bool natsTls_ = false;
};

// The outputs of one run: the Prometheus endpoint with its series and the
// collector's figures, and the JetStream publisher. Streams hand their
// responses over from any thread.
class TelemetryOutputs {
 public:
  // Listens, connects and creates the stream; the first failure is returned.
  static base::Result<std::unique_ptr<TelemetryOutputs>> Open(const TelemetrySettings& settings);

  // A stream of target began.
  void StreamOpened(std::string_view target);
  // Some output takes the updates: only then need they be parsed for Receive.
  bool Receiving() const { return prometheus_ != nullptr || jetStream_ != nullptr; }
  // Every update and delete of response from target.
  void Receive(std::string_view target, const gnmi::SubscribeResponse& response);
  // A stream of target ended: with its last, the target's series go.
  void StreamEnded(std::string_view target);
  // Waits, at most limit, until NATS has acknowledged what it was given;
  // false when some is still waiting.
  bool Drain(std::chrono::milliseconds limit);

  telemetry::CollectorFigures& figures() { return *figures_; }
  telemetry::NatsConnection* nats() { return nats_.get(); }

 private:
  TelemetryOutputs() = default;
  // Declared in the order they are made; destroyed the other way round, the
  // publisher before its connection.
  std::shared_ptr<telemetry::CollectorFigures> figures_ = std::make_shared<telemetry::CollectorFigures>();
  std::unique_ptr<telemetry::MetricsEndpoint> endpoint_;
  std::shared_ptr<telemetry::PrometheusSink> prometheus_;
  std::unique_ptr<telemetry::NatsConnection> nats_;
  std::unique_ptr<telemetry::JetStreamSink> jetStream_;
  std::mutex mutex_;
  std::map<std::string, size_t, std::less<>> streams_;  // open streams of each target that has some
};

}  // namespace probe
