#include "telemetry/metricsEndpoint.h"

#include <prometheus/exposer.h>

#include <exception>

namespace telemetry {

base::Result<std::unique_ptr<MetricsEndpoint>> MetricsEndpoint::Start(const std::string& address) {
  std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint());
  try {
    endpoint->exposer_ = std::make_unique<prometheus::Exposer>(address, 2);
  } catch (const std::exception& e) {
    return base::UnavailableError("cannot serve metrics on " + address + ": " + e.what());
  }
  const std::vector<int> ports = endpoint->exposer_->GetListeningPorts();
  if (ports.empty()) return base::UnavailableError("cannot serve metrics on " + address);
  endpoint->port_ = ports.front();
  return endpoint;
}

MetricsEndpoint::~MetricsEndpoint() = default;

void MetricsEndpoint::Add(std::shared_ptr<prometheus::Collectable> collectable, const std::string& uri) {
  exposer_->RegisterCollectable(collectable, uri);
  kept_.push_back(std::move(collectable));
}

}  // namespace telemetry
