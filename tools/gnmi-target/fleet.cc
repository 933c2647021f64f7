/*
 * Runs many simulated devices in one process behind a single gRPC server. Fleet::Start checks the
 * options, builds each device with its own tree, starts the server and then opens a listening port
 * per device. The acceptor passes on each new connection with the index of its device; the router
 * notes that index under the descriptor, and later calls find their device through the peer name.
 * Members, devices and ports share this index, so their order must agree. Shutdown works from the
 * acceptor inwards, and the destructor calls it too.
 */
#include "tools/gnmi-target/fleet.h"

#include <grpcpp/server_posix.h>
#include <malloc.h>

#include <charconv>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "tools/gnmi-target/acceptor.h"
#include "tools/gnmi-target/device.h"
#include "tools/gnmi-target/fleetDevice.h"
#include "tools/gnmi-target/listenAddress.h"
#include "tools/gnmi-target/upkeep.h"

namespace gnmitarget {

namespace {

constexpr int kDefaultInterfaces = 4;
// How many interface counts the devices cycle through.
constexpr int kInterfaceSpread = 4;

// Pads with zeros to the width of the largest number, so names sort in numeric order: number 7 of
// 100 gives device007. number must not exceed devices, or the unsigned subtraction could wrap.
std::string memberName(int number, int devices) {
  std::string digits = std::to_string(number);
  return "device" + std::string(std::to_string(devices).size() - digits.size(), '0') + digits;
}

// Whether device index (0-based) is one of the faulty, spread evenly: the
// count of faulty devices up to and including it grows at it.
bool isFaulty(int index, int devices, int faulty) {
  // Of 5 devices with 2 faulty, upTo runs 0, 0, 0, 1, 1, 2 for counts 0 to 5, so indexes 2 and 4
  // are picked. It ends at faulty and rises by at most 1 a step, as faulty is no more than
  // devices, so exactly that many are picked.
  auto upTo = [&](int count) { return static_cast<int64_t>(count) * faulty / devices; };
  return upTo(index + 1) != upTo(index);
}

// The one gNMI service of a fleet's server: each call goes to the device
// whose listener accepted its connection. gRPC names a connection handed to
// it by descriptor "fd:N", and a descriptor's number is reused only once
// gRPC has closed it, by when its calls are over.
class Router final : public gnmi::gNMI::Service {
 public:
  explicit Router(std::vector<Device*> devices) : devices_(std::move(devices)) {}

  void Connected(int fd, size_t device) {
    std::lock_guard lock(mutex_);
    // Assignment, not insert: a reused descriptor number may still have the entry of its earlier
    // connection, which must be replaced.
    byDescriptor_[fd] = device;
  }

  grpc::Status Capabilities(grpc::ServerContext* context, const gnmi::CapabilityRequest* request,
                            gnmi::CapabilityResponse* response) override {
    Service* service = serviceOf(*context);
    return service == nullptr ? unknown() : service->Capabilities(context, request, response);
  }
  grpc::Status Get(grpc::ServerContext* context, const gnmi::GetRequest* request,
                   gnmi::GetResponse* response) override {
    Service* service = serviceOf(*context);
    return service == nullptr ? unknown() : service->Get(context, request, response);
  }
  grpc::Status Set(grpc::ServerContext* context, const gnmi::SetRequest* request,
                   gnmi::SetResponse* response) override {
    Service* service = serviceOf(*context);
    return service == nullptr ? unknown() : service->Set(context, request, response);
  }
  grpc::Status Subscribe(grpc::ServerContext* context,
                         grpc::ServerReaderWriter<gnmi::SubscribeResponse, gnmi::SubscribeRequest>* stream) override {
    Service* service = serviceOf(*context);
    return service == nullptr ? unknown() : service->Subscribe(context, stream);
  }

 private:
  static grpc::Status unknown() {
    return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the connection belongs to no device");
  }

  // Gives nullptr for a peer not named by descriptor or one never announced through Connected,
  // which the callers answer with UNAVAILABLE. The lock covers the lookup alone, so a long
  // Subscribe does not hold up other calls.
  Service* serviceOf(const grpc::ServerContext& context) {
    std::string peer = context.peer();
    int fd = -1;
    if (!peer.starts_with("fd:") || std::from_chars(peer.data() + 3, peer.data() + peer.size(), fd).ec != std::errc())
      return nullptr;
    std::lock_guard lock(mutex_);
    auto found = byDescriptor_.find(fd);
    return found == byDescriptor_.end() ? nullptr : &devices_[found->second]->service();
  }

  const std::vector<Device*> devices_;
  std::mutex mutex_;
  std::unordered_map<int, size_t> byDescriptor_;
};

}  // namespace

// C++ destroys fields in reverse order of declaration, so moving one changes the teardown. A Start
// that fails halfway relies on that order alone, since there is no Fleet yet to call Shutdown.
class FleetServer {
 public:
  std::vector<FleetMember> members;
  // In the order they must end: the acceptor, server and upkeep before the
  // devices they use, the devices before the watchdog their calls use.
  std::unique_ptr<WriteWatchdog> watchdog;
  std::vector<std::unique_ptr<Device>> devices;
  std::unique_ptr<Router> router;
  std::unique_ptr<grpc::Server> server;
  std::unique_ptr<Acceptor> acceptor;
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
  if (!options.tlsCert.empty() || !options.tlsKey.empty() || !options.clientCa.empty())
    return base::InvalidArgumentError("a fleet serves plaintext: TLS is for a single device");
  // 0 is let through and becomes kDefaultInterfaces below.
  if (options.interfaces < 0 || options.interfaces > kMaxInterfaces)
    return base::InvalidArgumentError("the number of interfaces must be 1 to " + std::to_string(kMaxInterfaces));
  auto address = ParseListenAddress(options.address);
  if (!address.ok()) return address.error();
  if (address->unixSocket()) return base::InvalidArgumentError("a fleet's devices listen on HOST:PORT, not a Unix socket");
  // The last device takes port + devices - 1: from 65000, 536 devices just fit and 537 are
  // refused. Port 0 is exempt, since every device then asks for port 0 itself.
  if (address->port > 0 && address->port + devices - 1 > 65535)
    return base::InvalidArgumentError("ports " + std::to_string(address->port) + " to " +
                                      std::to_string(address->port + devices - 1) + " pass 65535");
  if (!options.password.empty() && options.username.empty())
    return base::InvalidArgumentError("a password needs a user name: without one no credentials are demanded");

  auto server = std::make_unique<FleetServer>();
  server->watchdog = std::make_unique<WriteWatchdog>(options.writeTimeout);
  int interfaces = options.interfaces > 0 ? options.interfaces : kDefaultInterfaces;
  std::vector<int> ports;
  for (int index = 0; index < devices; ++index) {
    FleetMember member{memberName(index + 1, devices), "", isFaulty(index, devices, faulty)};
    // With the default of 4 the devices get 4, 5, 6, 7, then 4 again; the cap keeps a base near
    // kMaxInterfaces from passing it.
    auto tree = FleetDevice(member.name, std::min(interfaces + index % kInterfaceSpread, kMaxInterfaces), index + 1);
    if (!tree.ok()) return tree.error();
    TargetOptions own = options;
    if (member.silent) own.fault = "silent";
    auto device = Device::Start(own, std::move(*tree), *server->watchdog);
    if (!device.ok()) return device.error();
    server->members.push_back(std::move(member));
    server->devices.push_back(std::move(*device));
    ports.push_back(address->port > 0 ? address->port + index : 0);
  }
  // Each device's parse leaves freed blocks behind; give them back at once.
  malloc_trim(0);

  std::vector<Device*> all;
  for (const auto& device : server->devices) all.push_back(device.get());
  server->router = std::make_unique<Router>(all);
  // Every device may hold as many threads in calls as a single one could.
  int64_t threads = std::min<int64_t>(int64_t{options.maxThreads} * devices, std::numeric_limits<int>::max());
  int unused = 0;
  auto grpcServer = StartServer(options, static_cast<int>(threads), *server->router, "",
                                grpc::InsecureServerCredentials(), &unused);
  if (!grpcServer.ok()) return grpcServer.error();
  server->server = std::move(*grpcServer);
  auto acceptor = Acceptor::Listen(address->host, ports);
  if (!acceptor.ok()) return acceptor.error();
  server->acceptor = std::move(*acceptor);
  for (int index = 0; index < devices; ++index)
    server->members[index].address = address->text(server->acceptor->ports()[index]);
  server->upkeep = std::make_unique<Upkeep>(std::move(all), options.counterInterval);
  // The callback outlives the local pointer, which is moved into the Fleet; the FleetServer it
  // points to stays where it is.
  FleetServer& running = *server;
  server->acceptor->Start([&running](size_t index, int fd) {
    // This must precede the handover to gRPC: a first call could otherwise arrive before its
    // descriptor is known, or reach the device that had the number before.
    running.router->Connected(fd, index);
    grpc::AddInsecureChannelFromFd(running.server.get(), fd);
  });
  return std::unique_ptr<Fleet>(new Fleet(std::move(server)));
}

Fleet::Fleet(std::unique_ptr<FleetServer> server) : server_(std::move(server)) {}

Fleet::~Fleet() { Shutdown(); }

const std::vector<FleetMember>& Fleet::members() const { return server_->members; }

void Fleet::Shutdown() {
  // A second caller waits for the first to finish and then does nothing, so the destructor may
  // follow an explicit Shutdown.
  std::call_once(server_->shutdown, [this] {
    server_->acceptor->Stop();
    // The upkeep holds pointers to the devices, so it ends before they are stopped.
    server_->upkeep.reset();
    for (const auto& device : server_->devices) device->Stop();
    // Calls still running when kShutdownGrace has passed are cancelled; Wait then blocks until the
    // handlers have returned.
    server_->server->Shutdown(std::chrono::system_clock::now() + kShutdownGrace);
    server_->server->Wait();
  });
}

}  // namespace gnmitarget
