#include "tools/gnmi-target/fleet.h"

#include <malloc.h>

#include <mutex>

#include "tools/gnmi-target/device.h"
#include "tools/gnmi-target/fleetDevice.h"
#include "tools/gnmi-target/listenAddress.h"
#include "tools/gnmi-target/upkeep.h"

namespace gnmitarget {

namespace {

constexpr int kDefaultInterfaces = 4;
// How many interface counts the devices cycle through.
constexpr int kInterfaceSpread = 4;

std::string memberName(int number, int devices) {
  std::string digits = std::to_string(number);
  return "device" + std::string(std::to_string(devices).size() - digits.size(), '0') + digits;
}

// Whether device index (0-based) is one of the faulty, spread evenly: the
// count of faulty devices up to and including it grows at it.
bool isFaulty(int index, int devices, int faulty) {
  auto upTo = [&](int count) { return static_cast<int64_t>(count) * faulty / devices; };
  return upTo(index + 1) != upTo(index);
}

}  // namespace

class FleetServer {
 public:
  std::vector<FleetMember> members;
  // In the order they must end: upkeep before the devices it touches, the
  // devices before the watchdog their calls use.
  std::unique_ptr<WriteWatchdog> watchdog;
  std::vector<std::unique_ptr<Device>> devices;
  std::unique_ptr<Upkeep> upkeep;
  std::once_flag shutdown;
};

base::Result<std::unique_ptr<Fleet>> Fleet::Start(const TargetOptions& options, int devices, int faulty) {
  if (devices < 1 || devices > kMaxDevices)
    return base::InvalidArgumentError("the number of devices must be 1 to " + std::to_string(kMaxDevices));
  if (faulty < 0 || faulty > devices)
    return base::InvalidArgumentError("the number of faulty devices must be 0 to the number of devices (" +
                                      std::to_string(devices) + ")");
  if (!options.dataFile.empty()) return base::InvalidArgumentError("a fleet's devices make their own data, not a data file's");
  if (options.interfaces < 0 || options.interfaces > kMaxInterfaces)
    return base::InvalidArgumentError("the number of interfaces must be 1 to " + std::to_string(kMaxInterfaces));
  auto address = ParseListenAddress(options.address);
  if (!address.ok()) return address.error();
  if (address->unixSocket()) return base::InvalidArgumentError("a fleet's devices listen on HOST:PORT, not a Unix socket");
  if (address->port > 0 && address->port + devices - 1 > 65535)
    return base::InvalidArgumentError("ports " + std::to_string(address->port) + " to " +
                                      std::to_string(address->port + devices - 1) + " pass 65535");
  if (!options.password.empty() && options.username.empty())
    return base::InvalidArgumentError("a password needs a user name: without one no credentials are demanded");
  auto credentials = ServerCredentialsOf(options);
  if (!credentials.ok()) return credentials.error();

  auto server = std::make_unique<FleetServer>();
  server->watchdog = std::make_unique<WriteWatchdog>(options.writeTimeout);
  int interfaces = options.interfaces > 0 ? options.interfaces : kDefaultInterfaces;
  for (int index = 0; index < devices; ++index) {
    FleetMember member{memberName(index + 1, devices), "", isFaulty(index, devices, faulty)};
    auto tree = FleetDevice(member.name, std::min(interfaces + index % kInterfaceSpread, kMaxInterfaces), index + 1);
    if (!tree.ok()) return tree.error();
    TargetOptions own = options;
    if (member.silent) own.fault = "silent";
    ListenAddress at{address->host, address->port > 0 ? address->port + index : 0};
    auto device = Device::Start(own, at, std::move(*tree), *credentials, *server->watchdog);
    if (!device.ok()) return device.error();
    member.address = at.text((*device)->port());
    server->members.push_back(std::move(member));
    server->devices.push_back(std::move(*device));
  }
  // Each device's parse leaves freed blocks behind; give them back at once.
  malloc_trim(0);
  std::vector<Device*> all;
  for (const auto& device : server->devices) all.push_back(device.get());
  server->upkeep = std::make_unique<Upkeep>(std::move(all), options.counterInterval);
  return std::unique_ptr<Fleet>(new Fleet(std::move(server)));
}

Fleet::Fleet(std::unique_ptr<FleetServer> server) : server_(std::move(server)) {}

Fleet::~Fleet() { Shutdown(); }

const std::vector<FleetMember>& Fleet::members() const { return server_->members; }

void Fleet::Shutdown() {
  std::call_once(server_->shutdown, [this] {
    server_->upkeep.reset();
    // Every store first, so no device's calls wait while another shuts
    // down; then one deadline for all, so the grace is spent once.
    for (const auto& device : server_->devices) device->StopStore();
    auto deadline = std::chrono::system_clock::now() + kShutdownGrace;
    for (const auto& device : server_->devices) device->Shutdown(deadline);
  });
}

}  // namespace gnmitarget
