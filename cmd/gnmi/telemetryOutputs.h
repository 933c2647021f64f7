#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "telemetry/natsConnection.h"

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

// Where the streams of a run hand their responses over, from any thread.
// This one takes nothing: a run without --prometheus and --nats. The outputs
// that take them (TelemetrySinks) are the telemetry module's, loaded only by
// the runs that ask for one (telemetryModule.h), so that no other run maps
// the NATS, Prometheus and civetweb libraries: the program reaches them
// through this class's virtual functions alone.
class TelemetryOutputs {
 public:
  // The outputs settings names; with any, loaded from the telemetry module
  // and started there. The first failure is returned.
  static base::Result<std::unique_ptr<TelemetryOutputs>> Open(const TelemetrySettings& settings);
  virtual ~TelemetryOutputs();

  // A stream of target began.
  virtual void StreamOpened(std::string_view) {}
  // Some output takes the updates: only then need they be parsed for Receive.
  virtual bool Receiving() const { return false; }
  // Every update and delete of response from target.
  virtual void Receive(std::string_view, const gnmi::SubscribeResponse&) {}
  // A stream of target ended: with its last, the target's series go.
  virtual void StreamEnded(std::string_view) {}
  // Waits, at most limit, until NATS has acknowledged what it was given;
  // false when some is still waiting.
  virtual bool Drain(std::chrono::milliseconds) { return true; }
};

}  // namespace probe
