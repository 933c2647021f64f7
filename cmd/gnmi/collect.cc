#include "cmd/gnmi/collect.h"

#include <CLI/CLI.hpp>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "cmd/gnmi/collectSubscriptions.h"
#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/signalStop.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "nucleus/callContext.h"
#include "nucleus/gnmi_transport.h"
#include "telemetry/collector.h"

namespace probe {

namespace {

// How long what NATS was given may take to be acknowledged once stopped, and
// the whole wind-down: the leases released, the drain, the connection closed.
constexpr std::chrono::seconds kDrain{5};
constexpr std::chrono::seconds kWindDown{15};

class Collect final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    streamOptions_ = {
        app.add_option("path", paths_, "paths every target is subscribed to (or the inventory's subscriptions)"),
        app.add_option("--stream-mode", streamMode_, "of each path: target-defined, sample, on-change")
            ->capture_default_str(),
        app.add_option("--sample-interval", sampleInterval_, "sample every D, e.g. 10s"),
        app.add_option("--heartbeat-interval", heartbeatInterval_, "send unchanged values at least every D")};
    app.add_option("--listen", listen_, "serve /healthz and the collector's figures on /metrics at HOST:PORT");
    app.add_option("--lease-bucket", leases_.bucket, "NATS key-value bucket the collectors hold leases in")
        ->capture_default_str();
    app.add_option("--lease-ttl", leaseTtl_, "lifetime of a lease not renewed, for a bucket made here")
        ->capture_default_str();
    telemetryOptions_.Add(app);
    app.footer(
        "\nWithout PATH, each [subscriptions.NAME] table of the --inventory is a stream of its own\n"
        "to each target it names (targets = [...]; all when it names none), with its own paths,\n"
        "stream-mode, sample-interval and heartbeat-interval.\n"
        "Collectors given the same targets, --nats server and --lease-bucket share them: each\n"
        "target is collected by one at a time. One that dies loses its targets to the others\n"
        "within two lease TTLs; SIGTERM or SIGINT releases them at once.\n");
  }

  base::Error Check(const Connection&) override {
    // Checked without PATH too: the options then stand against the inventory's tables.
    auto options = StreamSubscription(paths_, streamMode_, sampleInterval_, heartbeatInterval_,
                                      [](std::string_view key) { return "--" + std::string(key); });
    if (!options.ok()) return options.error();
    if (!paths_.empty()) commandLine_ = {{"", std::move(*options), {}}};
    for (const CLI::Option* option : streamOptions_) {
      if (option->count() == 0 || !given_.empty()) continue;
      given_ = option->get_name().starts_with("-") ? option->get_name() : "PATH";
    }
    auto ttl = ParseDuration(leaseTtl_);
    if (!ttl.ok()) return base::InvalidArgumentError("--lease-ttl: " + ttl.error().message());
    leases_.ttl = std::chrono::duration_cast<std::chrono::milliseconds>(*ttl);
    if (leases_.ttl < std::chrono::milliseconds(1000)) return base::InvalidArgumentError("--lease-ttl: at least 1s");
    auto telemetry = telemetryOptions_.Resolve();
    if (!telemetry.ok()) return telemetry.error();
    telemetry_ = std::move(*telemetry);
    if (!telemetry_.nats) return base::InvalidArgumentError("collect: --nats URL is required");
    leases_.replicas = telemetry_.natsReplicas;
    return {};
  }

  int Run(const Connection& connection) override { return RunAcross({.targets = {{connection.address, connection}}}); }
  // The inventory's targets, each by its name: the fleet the collectors share.
  int RunAcross(const Inventory& inventory) override {
    auto subscriptions = subscriptionsOf(inventory);
    if (!subscriptions.ok()) {
      ReportError(subscriptions.error().message(), logging::Text::kOwn);
      return 2;
    }
    auto of = SubscriptionsOfTargets(*subscriptions, inventory.targets);
    if (!of.ok()) {
      ReportError(of.error().message(), logging::Text::kOwn);
      return 2;
    }
    return CollectTargets(inventory.targets, *of);
  }

 private:
  // The command line's subscription, or the inventory's tables; not both.
  base::Result<std::vector<CollectSubscription>> subscriptionsOf(const Inventory& inventory) const {
    if (inventory.subscriptions.empty()) {
      if (commandLine_.empty()) {
        return base::InvalidArgumentError("collect: name PATHs, or [subscriptions.NAME] tables in the --inventory");
      }
      return commandLine_;
    }
    if (!given_.empty()) {
      return base::InvalidArgumentError("collect: " + given_ +
                                        " and the inventory's [subscriptions.NAME] tables exclude each other");
    }
    return InventorySubscriptions(inventory.subscriptions);
  }

  // Collects whichever of targets the leases give it, each with its subscriptions.
  int CollectTargets(const std::vector<Target>& targets,
                     const std::vector<std::vector<const gnmi::SubscribeOptions*>>& subscriptions);
  // One subscription of target until ctx is cancelled or the stream ends.
  static void collectOne(const std::string& name, const Connection& connection, const gnmi::SubscribeOptions& options,
                         const base::Context& ctx, TelemetryOutputs& outputs);

  std::vector<std::string> paths_;
  std::string streamMode_ = "target-defined", sampleInterval_, heartbeatInterval_, listen_, leaseTtl_ = "10s";
  std::vector<CLI::Option*> streamOptions_;  // read in Check only: the parser is gone when it runs
  std::string given_;                        // the first of them the command line gave
  std::vector<CollectSubscription> commandLine_;
  telemetry::Collector::Options leases_;
  TelemetryOptions telemetryOptions_;
  TelemetrySettings telemetry_;
};

void Collect::collectOne(const std::string& name, const Connection& connection, const gnmi::SubscribeOptions& options,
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

int Collect::CollectTargets(const std::vector<Target>& targets,
                            const std::vector<std::vector<const gnmi::SubscribeOptions*>>& subscriptions) {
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
  for (size_t i = 0; i < targets.size(); ++i) {
    telemetry::Collector::Target& target = collected.emplace_back();
    target.name = targets[i].name;
    for (const gnmi::SubscribeOptions* options : subscriptions[i]) {
      target.streams.push_back([&out, &one = targets[i], options](const base::Context& ctx) {
        collectOne(one.name, one.connection, *options, ctx, out);
      });
    }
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
