#include "cmd/gnmi/collectRun.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/signalStop.h"
#include "cmd/gnmi/telemetrySinks.h"
#include "nucleus/callContext.h"
#include "nucleus/gnmi_transport.h"

namespace probe {

namespace {

// How long what NATS was given may take to be acknowledged once stopped, and
// the whole wind-down: the leases released, the drain, the connection closed.
constexpr std::chrono::seconds kDrain{5};
constexpr std::chrono::seconds kWindDown{15};

// One subscription of target until ctx is cancelled or the stream ends.
void collectOne(const std::string& name, const Connection& connection, const gnmi::SubscribeOptions& options,
                const base::Context& ctx, TelemetryOutputs& outputs) {
  // A stream has no deadline but --timeout.
  auto [call, cancel] = CallContext(connection, ToolkitConfig(connection), CallKind::kStream).WithCancel();
  const base::CancelRegistration stopping = ctx.OnCancel(cancel);
  outputs.StreamOpened(name);
  nucleus::Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(),
                          [&](const gnmi::SubscribeResponse& response) -> base::Error {
                            outputs.Receive(name, response);
                            return {};
                          });
  (void)transport.Subscribe(nucleus::WithSubscribeOptions(call, std::make_shared<gnmi::SubscribeOptions>(options)),
                            {});
  outputs.StreamEnded(name);
}

}  // namespace

int RunCollector(const CollectorRun& run) {
  // Signals are taken until the NATS connection has closed: one while
  // starting ends the run once started, and another while it winds down
  // ends it at once with status 0, never killed by the signal.
  std::mutex mutex;
  std::condition_variable stopped;
  bool stop = false;
  SignalStop signals(
      [&] {
        std::lock_guard lock(mutex);
        stop = true;
        stopped.notify_all();
      },
      kWindDown);
  auto outputs = TelemetrySinks::Start(run.telemetry);
  if (!outputs.ok()) {
    ReportError(outputs.error().message());
    return 1;
  }
  TelemetrySinks& out = **outputs;
  std::vector<telemetry::Collector::Target> collected;
  for (size_t i = 0; i < run.targets.size(); ++i) {
    telemetry::Collector::Target& target = collected.emplace_back();
    target.name = run.targets[i].name;
    for (const gnmi::SubscribeOptions* options : run.subscriptions[i]) {
      target.streams.push_back([&out, &one = run.targets[i], options](const base::Context& ctx) {
        collectOne(one.name, one.connection, *options, ctx, out);
      });
    }
  }
  // Listening first: a collector that cannot serve its health takes no lease.
  std::atomic<telemetry::Collector*> running{nullptr};
  std::unique_ptr<telemetry::MetricsEndpoint> listening;
  if (!run.listen.empty()) {
    auto endpoint = telemetry::MetricsEndpoint::Start(run.listen, [&] {
      telemetry::Collector* collector = running;
      return collector != nullptr && collector->healthy();
    });
    if (!endpoint.ok()) {
      ReportError("--listen: " + endpoint.error().message());
      return 1;
    }
    listening = std::move(*endpoint);
    listening->Add(std::shared_ptr<prometheus::Collectable>(&out.figures(), [](prometheus::Collectable*) {}));
  }
  auto collector = telemetry::Collector::Start(*out.nats(), run.leases, std::move(collected), out.figures());
  if (!collector.ok()) {
    ReportError(collector.error().message());
    return 1;
  }
  running = collector->get();
  {
    std::unique_lock lock(mutex);
    stopped.wait(lock, [&] { return stop; });
  }
  // The leases first, so that the others take over while this one winds down.
  (*collector)->Stop(true);
  running = nullptr;
  listening.reset();
  out.Drain(kDrain);
  return 0;
}


}  // namespace probe
