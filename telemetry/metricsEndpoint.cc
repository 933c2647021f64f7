/*
 * Serves Prometheus collectables over HTTP and answers /healthz from a callback. Start installs
 * answerHealth as civetweb's first look at each request; what it declines goes on to the exposer's
 * handlers. The health check is shared by the whole process under healthMutex: Start stores it and
 * the destructor clears it.
 */
#include "telemetry/metricsEndpoint.h"

#include <prometheus/exposer.h>

#include <CivetServer.h>
#include <civetweb.h>

#include <cstring>
#include <exception>
#include <mutex>

namespace telemetry {

namespace {

// civetweb hands its request callback no state of ours: the health check of
// the process's one endpoint that has it lives here.
std::mutex healthMutex;
// Guarded by healthMutex; empty means unhealthy.
std::function<bool()> healthCheck;

int answerHealth(mg_connection* connection) {
  const mg_request_info* request = mg_get_request_info(connection);
  if (request == nullptr || request->local_uri == nullptr || std::strcmp(request->local_uri, "/healthz") != 0) {
    return 0;  // the exposer's own handlers answer the rest
  }
  bool healthy = false;
  {
    std::lock_guard lock(healthMutex);
    // The check runs with the mutex held, so clearing it waits for a call in progress. It must not
    // itself start or destroy an endpoint that has a health check.
    healthy = healthCheck && healthCheck();
  }
  const char* body = healthy ? "ok\n" : "unhealthy\n";
  mg_printf(connection,
            "HTTP/1.1 %s\r\nContent-Type: text/plain\r\nContent-Length: %zu\r\nConnection: close\r\n\r\n%s",
            healthy ? "200 OK" : "503 Service Unavailable", std::strlen(body), body);
  // A non-zero return tells civetweb that the request has been answered, and with which status.
  return healthy ? 200 : 503;
}

}  // namespace

base::Result<std::unique_ptr<MetricsEndpoint>> MetricsEndpoint::Start(const std::string& address,
                                                                       std::function<bool()> healthy) {
  std::unique_ptr<MetricsEndpoint> endpoint(new MetricsEndpoint());
  static CivetCallbacks callbacks = [] {
    CivetCallbacks c;
    c.begin_request = answerHealth;
    return c;
  }();
  // Stored before the exposer exists, since requests may arrive as soon as it listens. The flag is
  // set here too, so that a failed start also clears the check on destruction.
  if (healthy) {
    std::lock_guard lock(healthMutex);
    healthCheck = std::move(healthy);
    endpoint->answersHealth_ = true;
  }
  try {
    // The constructor throws when it cannot listen.
    endpoint->exposer_ = std::make_unique<prometheus::Exposer>(address, 2, &callbacks);
  } catch (const std::exception& e) {
    return base::UnavailableError("cannot serve metrics on " + address + ": " + e.what());
  }
  const std::vector<int> ports = endpoint->exposer_->GetListeningPorts();
  if (ports.empty()) return base::UnavailableError("cannot serve metrics on " + address);
  // With port 0 in the address, this is the port the system picked.
  endpoint->port_ = ports.front();
  return endpoint;
}

MetricsEndpoint::~MetricsEndpoint() {
  // Stops the serving threads before the check and the collectables go away.
  exposer_.reset();
  if (answersHealth_) {
    std::lock_guard lock(healthMutex);
    healthCheck = nullptr;
  }
}

void MetricsEndpoint::Add(std::shared_ptr<prometheus::Collectable> collectable, const std::string& uri) {
  exposer_->RegisterCollectable(collectable, uri);
  // The exposer holds only a weak pointer; without this one the collectable could vanish from the
  // answers.
  kept_.push_back(std::move(collectable));
}

}  // namespace telemetry
