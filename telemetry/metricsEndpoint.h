#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace prometheus {
class Collectable;
class Exposer;
class Registry;
}  // namespace prometheus

namespace telemetry {

// An HTTP endpoint that Prometheus scrapes: GET /metrics answers with every
// collectable added, in the text exposition format, served by threads of its
// own until the endpoint is destroyed.
class MetricsEndpoint {
 public:
  // address: HOST:PORT ("127.0.0.1:9464", "[::1]:9464", port 0 picks a free
  // one). Unavailable when it cannot listen there. With healthy, GET /healthz
  // answers "200 ok" while it returns true, else "503 unhealthy"; one
  // endpoint of a process may have it.
  static base::Result<std::unique_ptr<MetricsEndpoint>> Start(const std::string& address,
                                                              std::function<bool()> healthy = {});
  ~MetricsEndpoint();

  // Adds what GET uri answers with; the endpoint keeps it alive.
  void Add(std::shared_ptr<prometheus::Collectable> collectable, const std::string& uri = "/metrics");
  int port() const { return port_; }

 private:
  MetricsEndpoint() = default;
  bool answersHealth_ = false;
  std::unique_ptr<prometheus::Exposer> exposer_;
  std::vector<std::shared_ptr<prometheus::Collectable>> kept_;
  int port_ = 0;
};

}  // namespace telemetry
