#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "cmd/gnmi/telemetryOutputs.h"
#include "telemetry/collectorFigures.h"
#include "telemetry/jetStreamSink.h"
#include "telemetry/metricsEndpoint.h"
#include "telemetry/natsConnection.h"
#include "telemetry/prometheusSink.h"

namespace probe {

// The outputs of one run, in the telemetry module: the Prometheus endpoint
// with its series and the collector's figures, and the JetStream publisher.
class TelemetrySinks final : public TelemetryOutputs {
 public:
  // Listens, connects and creates the stream; the first failure is returned.
  static base::Result<std::unique_ptr<TelemetrySinks>> Start(const TelemetrySettings& settings);

  void StreamOpened(std::string_view target) override;
  bool Receiving() const override { return prometheus_ != nullptr || jetStream_ != nullptr; }
  void Receive(std::string_view target, const gnmi::SubscribeResponse& response) override;
  void StreamEnded(std::string_view target) override;
  bool Drain(std::chrono::milliseconds limit) override;

  telemetry::CollectorFigures& figures() { return *figures_; }
  telemetry::NatsConnection* nats() { return nats_.get(); }

 private:
  TelemetrySinks() = default;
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
