#include "cmd/gnmi/collect.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/signalStop.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "gnmiclient/path.h"
#include "nucleus/callContext.h"
#include "nucleus/gnmi_transport.h"
#include "telemetry/collector.h"

namespace probe {

namespace {

// How long what NATS was given may take to be acknowledged once stopped, and
// the whole wind-down: the leases released, the drain, the connection closed.
constexpr std::chrono::seconds kDrain{5};
constexpr std::chrono::seconds kWindDown{15};

// The stream modes as typed, and as the toolkit names them.
constexpr std::pair<std::string_view, std::string_view> kStreamModes[] = {
    {"target-defined", "target_defined"}, {"sample", "sample"}, {"on-change", "on_change"}};

class Collect final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("path", paths_, "paths every target is subscribed to")->required();
    app.add_option("--stream-mode", streamMode_, "of each path: target-defined, sample, on-change")
        ->capture_default_str();
    app.add_option("--sample-interval", sampleInterval_, "sample every D, e.g. 10s");
    app.add_option("--heartbeat-interval", heartbeatInterval_, "send unchanged values at least every D");
    app.add_option("--listen", listen_, "serve /healthz and the collector's figures on /metrics at HOST:PORT");
    app.add_option("--lease-bucket", leases_.bucket, "NATS key-value bucket the collectors hold leases in")
        ->capture_default_str();
    app.add_option("--lease-ttl", leaseTtl_, "lifetime of a lease not renewed, for a bucket made here")
        ->capture_default_str();
    telemetryOptions_.Add(app);
    app.footer(
        "\nCollectors given the same targets, --nats server and --lease-bucket share them: each\n"
        "target is collected by one at a time. One that dies loses its targets to the others\n"
        "within two lease TTLs; SIGTERM or SIGINT releases them at once.\n");
  }

  base::Error Check(const Connection&) override {
    for (const auto& [typed, toolkit] : kStreamModes) {
      if (typed == streamMode_) options_.StreamMode = toolkit;
    }
    if (options_.StreamMode.empty()) {
      return base::InvalidArgumentError("--stream-mode: must be one of target-defined, sample, on-change");
    }
    options_.Mode = "stream";
    for (auto [option, text, nanoseconds] :
         {std::tuple{"--sample-interval", &sampleInterval_, &options_.SampleInterval},
          std::tuple{"--heartbeat-interval", &heartbeatInterval_, &options_.HeartbeatInterval}}) {
      if (text->empty()) continue;
      auto duration = ParseDuration(*text);
      if (!duration.ok()) return base::InvalidArgumentError(std::string(option) + ": " + duration.error().message());
      *nanoseconds = static_cast<uint64_t>(duration->count());
    }
    auto ttl = ParseDuration(leaseTtl_);
    if (!ttl.ok()) return base::InvalidArgumentError("--lease-ttl: " + ttl.error().message());
    leases_.ttl = std::chrono::duration_cast<std::chrono::milliseconds>(*ttl);
    if (leases_.ttl < std::chrono::milliseconds(1000)) return base::InvalidArgumentError("--lease-ttl: at least 1s");
    options_.Paths = gnmi::SplitPaths(paths_);
    auto request = gnmi::NewSubscribeRequest(options_);
    if (!request.ok()) return base::InvalidArgumentError(request.error().message());
    auto telemetry = telemetryOptions_.Resolve();
    if (!telemetry.ok()) return telemetry.error();
    telemetry_ = std::move(*telemetry);
    if (!telemetry_.nats) return base::InvalidArgumentError("collect: --nats URL is required");
    return {};
  }

  int Run(const Connection& connection) override { return CollectTargets({{connection.address, connection}}); }
  // The inventory's targets, each by its name: the fleet the collectors share.
  int RunAcross(const Inventory& inventory) override {
    std::vector<std::pair<std::string, Connection>> targets;
    targets.reserve(inventory.targets.size());
    for (const Target& target : inventory.targets) targets.emplace_back(target.name, target.connection);
    return CollectTargets(targets);
  }

  // Collects whichever of targets (a name and its connection each) the leases give it.
  int CollectTargets(const std::vector<std::pair<std::string, Connection>>& targets);

 private:
  // One subscription of target until ctx is cancelled or the stream ends.
  void collectOne(const std::string& name, const Connection& connection, const base::Context& ctx,
                  TelemetryOutputs& outputs) const;

  std::vector<std::string> paths_;
  std::string streamMode_ = "target-defined", sampleInterval_, heartbeatInterval_, listen_, leaseTtl_ = "10s";
  telemetry::Collector::Options leases_;
  gnmi::SubscribeOptions options_;
  TelemetryOptions telemetryOptions_;
  TelemetrySettings telemetry_;
};

void Collect::collectOne(const std::string& name, const Connection& connection, const base::Context& ctx,
                         TelemetryOutputs& outputs) const {
  // A stream has no deadline but --timeout.
  auto [call, cancel] = CallContext(connection, ToolkitConfig(connection), CallKind::kStream).WithCancel();
  const base::CancelRegistration stopping = ctx.OnCancel(cancel);
  nucleus::Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(),
                          [&](const gnmi::SubscribeResponse& response) -> base::Error {
                            outputs.Receive(name, response);
                            return {};
                          });
  (void)transport.Subscribe(nucleus::WithSubscribeOptions(call, std::make_shared<gnmi::SubscribeOptions>(options_)),
                            {});
  outputs.StreamEnded(name);
}

int Collect::CollectTargets(const std::vector<std::pair<std::string, Connection>>& targets) {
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
  auto outputs = TelemetryOutputs::Open(telemetry_);
  if (!outputs.ok()) {
    ReportError(outputs.error().message());
    return 1;
  }
  TelemetryOutputs& out = **outputs;
  std::vector<telemetry::Collector::Target> collected;
  for (const auto& [name, connection] : targets) {
    collected.push_back({name, [this, &out, name = name, connection = connection](const base::Context& ctx) {
                           out.StreamOpened();
                           collectOne(name, connection, ctx, out);
                         }});
  }
  // Listening first: a collector that cannot serve its health takes no lease.
  std::atomic<telemetry::Collector*> running{nullptr};
  std::unique_ptr<telemetry::MetricsEndpoint> listening;
  if (!listen_.empty()) {
    auto endpoint = telemetry::MetricsEndpoint::Start(listen_, [&] {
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
  auto collector = telemetry::Collector::Start(*out.nats(), leases_, std::move(collected), out.figures());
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

}  // namespace

std::unique_ptr<Subcommand> MakeCollect() { return std::make_unique<Collect>(); }

}  // namespace probe
