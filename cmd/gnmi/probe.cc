#include "cmd/gnmi/probe.h"

#include "cmd/gnmi/callError.h"
#include "cmd/gnmi/fleet.h"
#include "cmd/gnmi/messageSize.h"

#include <cstdint>
#include <memory>

#include "generated/arista/yang.h"
#include "gnmiclient/client.h"
#include "gnmiclient/path.h"
#include "nucleus/gnmi_transport.h"
#include "nucleus/principalNetworkDomain.h"
#include "nucleus/southbound.h"
#include "platform/base/number.h"
#include "platform/base/uuid.h"
#include "platform/log/console.h"

namespace probe {

namespace {

constexpr const char* kDomainName = "openconfig";
const std::vector<std::string> kProbeList = {"/interfaces/interface[name=*]/name"};

class Probe final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override { maxMessage_.Add(app); }
  base::Error Check(const Connection&) override { return maxMessage_.Check(); }
  int Run(const Connection& connection) override { return RunProbe(connection); }
  int RunAcross(const Inventory& inventory) override { return RunProbeAcross(inventory, maxMessage_); }

 private:
  MessageSizeOption maxMessage_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeProbe() { return std::make_unique<Probe>(); }

namespace {

// One device's Get and decode on ctx: the number of steps that failed (0 or
// 1), each failure logged as a debug record. Within a fleet the records carry
// the device's name and a failed call its hint (CallErrorText).
int64_t probeDevice(const nucleus::Device& device, const base::Context& ctx, const Connection& connection,
                    const Target* inFleet) {
  logging::ConsoleLogger& log = logging::Console();
  const std::string label = inFleet ? inFleet->name + ": " : "";
  int64_t errors = 0;
  for (const std::string& pathText : kProbeList) {
    auto request = gnmi::NewGetRequest(gnmi::SplitPaths({pathText}), "");
    if (!request.ok()) {
      // Never happens with the built-in path text; counted like any failed step.
      log.Debug(label + request.error().message());
      ++errors;
      break;
    }
    if (connection.encoding) request->set_encoding(*connection.encoding);
    auto response = nucleus::GetWithRequest(ctx, std::make_shared<gnmi::GetRequest>(std::move(*request)));
    if (!response.ok()) {
      log.Debug(label + (inFleet ? CallErrorText(connection, response.error()) : response.error().message()));
      ++errors;
      break;
    }
    if (base::Error err = device.Add(*response); err) {
      log.Debug(label + err.message());
      ++errors;
    }
  }
  return errors;
}

// The two count records: "N errors" and "P percent failed".
void logCounts(const std::string& label, int64_t errors, double percentFailed) {
  logging::ConsoleLogger& log = logging::Console();
  log.Debug(label + std::to_string(errors) + " errors", logging::Text::kOwn);
  log.Debug(label + base::FormatDouble(percentFailed) + " percent failed", logging::Text::kOwn);
}

nucleus::Device newDevice(const std::shared_ptr<nucleus::AristaOC>& sbi,
                          const std::shared_ptr<nucleus::Transport>& transport, const Connection& connection) {
  logging::ConsoleLogger& log = logging::Console();
  auto uuid = base::Uuid::NewRandom();
  if (!uuid.ok()) log.Fatal(uuid.error().message());
  return nucleus::Device{
      .Device = std::make_shared<arista::Device>(),
      .SBI = sbi,
      .Config = {.Uuid = *uuid, .Address = connection.address, .Username = connection.username,
                 .Password = connection.password},
      .Transport = transport,
  };
}

// The probe of one device on ctx, as a run against it alone.
int probeOne(const Connection& connection, const base::Context& ctx) {
  logging::ConsoleLogger& log = logging::Console();
  log.SetLevel(logging::Level::Debug);

  auto sbi = std::make_shared<nucleus::AristaOC>();
  auto transport = std::make_shared<nucleus::Gnmi>(sbi->SetNode());
  nucleus::Device device = newDevice(sbi, transport, connection);

  std::shared_ptr<nucleus::PrincipalNetworkDomain> pnd = nucleus::NewPND(kDomainName, sbi);
  if (base::Error err = pnd->AddDevice(device); err) log.Fatal(err.message());

  const int64_t errors = probeDevice(device, ctx, connection, nullptr);
  logCounts("", errors, static_cast<double>(errors) * 100.0);
  return 0;
}

}  // namespace

int RunProbe(const Connection& connection) {
  return probeOne(connection, CallContext(connection, ToolkitConfig(connection)));
}

int RunProbeAcross(const Inventory& inventory, const MessageSizeOption& maxMessage) {
  if (inventory.targets.size() == 1) {
    // One device keeps gRPC's own limit unless a size is asked for: many answers at once are what need the bound.
    const Connection& connection = inventory.targets.front().connection;
    return maxMessage.given() ? probeOne(connection, maxMessage.CallContext(connection)) : RunProbe(connection);
  }
  logging::ConsoleLogger& log = logging::Console();
  log.SetLevel(logging::Level::Debug);

  auto sbi = std::make_shared<nucleus::AristaOC>();
  auto transport = std::make_shared<nucleus::Gnmi>(sbi->SetNode());
  std::shared_ptr<nucleus::PrincipalNetworkDomain> pnd = nucleus::NewPND(kDomainName, sbi);
  // The domain is filed from this thread alone, before any device is probed.
  std::vector<nucleus::Device> devices;
  devices.reserve(inventory.targets.size());
  for (const Target& target : inventory.targets) {
    devices.push_back(newDevice(sbi, transport, target.connection));
    if (base::Error err = pnd->AddDevice(devices.back()); err) log.Fatal(err.message());
  }

  std::vector<int64_t> errors(inventory.targets.size());
  const Target* first = inventory.targets.data();
  ForEachTarget(inventory, [&](const Target& target) {
    const size_t i = static_cast<size_t>(&target - first);
    const std::string label = target.name + ": ";
    errors[i] = probeDevice(devices[i], maxMessage.CallContext(target.connection), target.connection, &target);
    logCounts(label, errors[i], static_cast<double>(errors[i]) * 100.0);
    return base::Error();  // the records tell; the probe has no summary
  });

  int64_t totalErrors = 0, failedDevices = 0;
  for (int64_t count : errors) {
    totalErrors += count;
    failedDevices += count > 0 ? 1 : 0;
  }
  logCounts("", totalErrors, static_cast<double>(failedDevices) * 100.0 / static_cast<double>(errors.size()));
  return 0;
}

}  // namespace probe
