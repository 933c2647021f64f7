/*
 * Prepares a long-running collection of subscriptions from many targets and hands it to a
 * telemetry module that does the work. Check turns the options into subscriptions, lease settings
 * and telemetry settings, and the run relies on them. The subscriptions come either from the
 * command line or from the inventory, never from both. They are then matched to the targets, and
 * only after that is the module loaded, so a wrong setup ends before it is needed.
 */
#include "cmd/gnmi/collect.h"

#include <CLI/CLI.hpp>

#include "cmd/gnmi/collectSubscriptions.h"
#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/telemetryModule.h"

namespace probe {

namespace {

class Collect final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    // The options write straight into the members, so this object must outlive the parsing. The
    // handles are kept so that Check can tell an option that was given from one left at its
    // default.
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
    // Kept only when paths were named; otherwise commandLine_ stays empty, which later means that
    // the inventory must supply the subscriptions. The entry has no name of its own.
    if (!paths_.empty()) commandLine_ = {{"", std::move(*options), {}}};
    for (const CLI::Option* option : streamOptions_) {
      // Stops looking after the first option found, as one name is enough for the error text.
      // Defaults do not count: count() is 0 for an option not on the command line.
      if (option->count() == 0 || !given_.empty()) continue;
      // The positional argument has no leading dash, so it is shown as PATH, the name the user
      // knows from the help.
      given_ = option->get_name().starts_with("-") ? option->get_name() : "PATH";
    }
    auto ttl = ParseDuration(leaseTtl_);
    if (!ttl.ok()) return base::InvalidArgumentError("--lease-ttl: " + ttl.error().message());
    // The cast cuts off fractions of a millisecond before the limit is tested: 999.9ms becomes 999
    // and is refused, while 1s is exactly 1000 and passes.
    leases_.ttl = std::chrono::duration_cast<std::chrono::milliseconds>(*ttl);
    if (leases_.ttl < std::chrono::milliseconds(1000)) return base::InvalidArgumentError("--lease-ttl: at least 1s");
    auto telemetry = telemetryOptions_.Resolve();
    if (!telemetry.ok()) return telemetry.error();
    telemetry_ = std::move(*telemetry);
    // The leases live in a NATS bucket, so there is no collecting without a server, even for a
    // single target.
    if (!telemetry_.nats) return base::InvalidArgumentError("collect: --nats URL is required");
    // The lease bucket follows the telemetry's replica count, so this must come after telemetry_
    // is filled.
    leases_.replicas = telemetry_.natsReplicas;
    return {};
  }

  // A single device becomes an inventory of one, named by its address. It has no subscription
  // tables, so paths are required on the command line.
  int Run(const Connection& connection) override { return RunAcross({.targets = {{connection.address, connection}}}); }
  // The inventory's targets, each by its name: the fleet the collectors share.
  int RunAcross(const Inventory& inventory) override {
    // Faults in the subscriptions or their targets give status 2, as errors of usage; a module
    // that does not load gives 1.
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
    auto module = LoadTelemetryModule();
    if (!module.ok()) {
      ReportError(module.error().message());
      return 1;
    }
    // The module's own status becomes that of the command.
    return (*module)->collect({.targets = inventory.targets, .subscriptions = *of, .telemetry = telemetry_,
                               .listen = listen_, .leases = leases_});
  }

 private:
  // The command line's subscription, or the inventory's tables; not both.
  base::Result<std::vector<CollectSubscription>> subscriptionsOf(const Inventory& inventory) const {
    // Without tables, the command line's entry is the only source, and having neither is an error.
    if (inventory.subscriptions.empty()) {
      if (commandLine_.empty()) {
        return base::InvalidArgumentError("collect: name PATHs, or [subscriptions.NAME] tables in the --inventory");
      }
      return commandLine_;
    }
    // One stream option is enough for a conflict, even without a path: --sample-interval beside
    // the tables is refused, because each table carries its own interval and the option would have
    // no effect.
    if (!given_.empty()) {
      return base::InvalidArgumentError("collect: " + given_ +
                                        " and the inventory's [subscriptions.NAME] tables exclude each other");
    }
    return InventorySubscriptions(inventory.subscriptions);
  }

  std::vector<std::string> paths_;
  std::string streamMode_ = "target-defined", sampleInterval_, heartbeatInterval_, listen_, leaseTtl_ = "10s";
  std::vector<CLI::Option*> streamOptions_;  // read in Check only: the parser is gone when it runs
  std::string given_;                        // the first of them the command line gave
  std::vector<CollectSubscription> commandLine_;
  // Filled in two steps: the parser writes the bucket, and Check adds the lifetime and the
  // replicas.
  telemetry::Collector::Options leases_;
  TelemetryOptions telemetryOptions_;
  TelemetrySettings telemetry_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeCollect() { return std::make_unique<Collect>(); }

}  // namespace probe
