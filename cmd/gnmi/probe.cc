#include "cmd/gnmi/probe.h"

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
  void AddOptions(CLI::App&) override {}
  base::Error Check(const Connection&) override { return {}; }
  int Run(const Connection& connection) override { return RunProbe(connection); }
};

}  // namespace

std::unique_ptr<Subcommand> MakeProbe() { return std::make_unique<Probe>(); }

int RunProbe(const Connection& connection) {
  logging::ConsoleLogger& log = logging::Console();
  log.SetLevel(logging::Level::Debug);

  auto sbi = std::make_shared<nucleus::AristaOC>();
  auto transport = std::make_shared<nucleus::Gnmi>(sbi->SetNode());

  auto uuid = base::Uuid::NewRandom();
  if (!uuid.ok()) log.Fatal(uuid.error().message());
  nucleus::Device device{
      .Device = std::make_shared<arista::Device>(),
      .SBI = sbi,
      .Config = {.Uuid = *uuid, .Address = connection.address, .Username = connection.username,
                 .Password = connection.password},
      .Transport = transport,
  };

  std::shared_ptr<nucleus::PrincipalNetworkDomain> pnd = nucleus::NewPND(kDomainName, sbi);
  if (base::Error err = pnd->AddDevice(device); err) log.Fatal(err.message());

  std::shared_ptr<gnmi::Config> config = ToolkitConfig(connection);
  base::Context ctx = CallContext(connection, config);

  int64_t errors = 0;
  for (const std::string& pathText : kProbeList) {
    auto request = gnmi::NewGetRequest(gnmi::SplitPaths({pathText}), "");
    if (!request.ok()) {
      // Never happens with the built-in path text; counted like any failed step.
      log.Debug(request.error().message());
      ++errors;
      break;
    }
    if (connection.encoding) request->set_encoding(*connection.encoding);
    auto response = nucleus::GetWithRequest(ctx, std::make_shared<gnmi::GetRequest>(std::move(*request)));
    if (!response.ok()) {
      log.Debug(response.error().message());
      ++errors;
      break;
    }
    if (base::Error err = device.Add(*response); err) {
      log.Debug(err.message());
      ++errors;
    }
  }

  double percentage = static_cast<double>(errors) * 100.0;
  log.Debug(std::to_string(errors) + " errors");
  log.Debug(base::FormatDouble(percentage) + " percent failed");
  return 0;
}

}  // namespace probe
