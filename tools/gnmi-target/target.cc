/*
 * Starts and stops a simulated gNMI device. Start checks the options, loads the data tree, and
 * builds the watchdog, device, gRPC server and upkeep in that order, since each later part uses an
 * earlier one. They sit together in one TargetServer, to which the other methods forward. Shutdown
 * ends them from the last built to the first, keeping the device and server objects, so port and
 * lastMetadata still have something to ask afterwards.
 */
#include "tools/gnmi-target/target.h"

#include <malloc.h>

#include "platform/base/boundedFile.h"
#include "tools/gnmi-target/device.h"
#include "tools/gnmi-target/exampleDevice.h"
#include "tools/gnmi-target/listenAddress.h"
#include "tools/gnmi-target/upkeep.h"
#include "tools/gnmi-target/catalogue.h"

namespace gnmitarget {

class TargetServer {
 public:
  ListenAddress address;
  // Start passes its address to StartServer, so that with port 0 requested, address() can show the
  // port really bound.
  int port = 0;
  // Declared in the order they must end: upkeep and server before the
  // device they use, the device before the watchdog its calls use.
  std::unique_ptr<WriteWatchdog> watchdog;
  std::unique_ptr<Device> device;
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<Upkeep> upkeep;
  std::once_flag shutdown;
};

namespace {

base::Result<std::unique_ptr<yang::DataTree>> loadTree(const TargetOptions& options) {
  if (!options.dataFile.empty() && options.interfaces > 0)
    return base::InvalidArgumentError("give either a data file or a number of interfaces, not both");
  // 0 passes, because it means that no interfaces are to be generated.
  if (options.interfaces < 0 || options.interfaces > kMaxInterfaces)
    return base::InvalidArgumentError("the number of interfaces must be 1 to " + std::to_string(kMaxInterfaces));
  if (options.dataFile.empty()) return options.interfaces > 0 ? GeneratedDevice(options.interfaces) : ExampleDevice();
  auto text = base::ReadBoundedFile(options.dataFile, kDataFileLimit);
  if (!text.ok()) return base::InvalidArgumentError("data file: " + text.error().message());
  auto tree = LoadDocument(*text);
  if (!tree.ok()) return base::InvalidArgumentError(options.dataFile + ": " + tree.error().message());
  return tree;
}

}  // namespace

base::Result<std::unique_ptr<Target>> Target::Start(const TargetOptions& options) {
  auto address = ParseListenAddress(options.address);
  if (!address.ok()) return address.error();
  if (!options.password.empty() && options.username.empty())
    return base::InvalidArgumentError("a password needs a user name: without one no credentials are demanded");
  auto tree = loadTree(options);
  if (!tree.ok()) return tree.error();
  // Loading leaves freed blocks behind (a data file's text and parse); give them back.
  malloc_trim(0);
  auto credentials = ServerCredentialsOf(options);
  if (!credentials.ok()) return credentials.error();

  auto server = std::make_unique<TargetServer>();
  server->address = *address;
  server->watchdog = std::make_unique<WriteWatchdog>(options.writeTimeout);
  // If this or StartServer fails, the TargetServer goes out of scope and destroys what it holds in
  // reverse order of its members. No Target exists yet, so Shutdown does not run.
  auto device = Device::Start(options, std::move(*tree), *server->watchdog);
  if (!device.ok()) return device.error();
  server->device = std::move(*device);
  auto grpcServer = StartServer(options, options.maxThreads, server->device->service(),
                                address->text(address->port), *credentials, &server->port);
  if (!grpcServer.ok()) return grpcServer.error();
  server->server = std::move(*grpcServer);
  // Upkeep gets a plain pointer to the device and owns nothing, so it has to end before the device
  // does.
  server->upkeep = std::make_unique<Upkeep>(std::vector<Device*>{server->device.get()}, options.counterInterval);
  return std::unique_ptr<Target>(new Target(std::move(server)));
}

Target::Target(std::unique_ptr<TargetServer> server) : server_(std::move(server)) {}

Target::~Target() { Shutdown(); }

int Target::port() const { return server_->port; }

std::string Target::address() const { return server_->address.text(port()); }

base::Metadata Target::lastMetadata() const { return server_->device->service().lastMetadata(); }

uint64_t Target::setCalls() const { return server_->device->service().setCalls(); }

std::string Target::lastRequestCompression() const { return server_->device->service().lastRequestCompression(); }

base::Error Target::SetInterfaceCounter(const std::string& interface, const std::string& counter, uint64_t value) {
  return server_->device->SetInterfaceCounter(interface, counter, value);
}

void Target::Touch() { server_->device->Touch(); }

void Target::Shutdown() {
  // Concurrent callers block here until the first has finished, so the server has stopped whenever
  // Shutdown returns. Upkeep goes first, as it works on the device. gRPC lets running calls go on
  // until the deadline, then cancels them, and Wait returns once they have ended.
  std::call_once(server_->shutdown, [this] {
    server_->upkeep.reset();
    server_->device->Stop();
    server_->server->Shutdown(std::chrono::system_clock::now() + kShutdownGrace);
    server_->server->Wait();
  });
}

}  // namespace gnmitarget
