#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/context.h"
#include "platform/base/result.h"
#include "tools/gnmi-target/faults.h"
#include "tools/gnmi-target/listenAddress.h"
#include "tools/gnmi-target/service.h"
#include "tools/gnmi-target/store.h"
#include "tools/gnmi-target/targetOptions.h"
#include "tools/gnmi-target/writeWatchdog.h"

namespace gnmitarget {

// How long a stopping device waits for its calls to finish before it cancels them.
inline constexpr auto kShutdownGrace = std::chrono::milliseconds(100);

// The server credentials of the options: plaintext, or TLS with the
// certificate and key (and client CA) read from their files, the key's
// copies wiped. InvalidArgument for unreadable files or a key without its
// certificate and alike.
base::Result<std::shared_ptr<grpc::ServerCredentials>> ServerCredentialsOf(const TargetOptions& options);

// One simulated device: its data tree, fault, gNMI service and gRPC server
// on its own listener. It starts no thread of its own beyond the gRPC
// server's, so a process can hold thousands; what runs periodically
// (Upkeep) and the write watchdog are shared. All members may be called
// from any thread.
class Device {
 public:
  // Serves tree on address with the given credentials; options.address is
  // not read. InvalidArgument for an unknown fault mode or encoding;
  // Unavailable for an address it cannot bind.
  static base::Result<std::unique_ptr<Device>> Start(const TargetOptions& options, const ListenAddress& address,
                                                     std::unique_ptr<Tree> tree,
                                                     const std::shared_ptr<grpc::ServerCredentials>& credentials,
                                                     WriteWatchdog& watchdog);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  int port() const { return port_; }  // the bound port
  Store& store() { return *store_; }
  Service& service() { return *service_; }

  // Sets state/counters/<counter> of an interface (creating the interface's
  // counters when missing). NotFound when the interface does not exist.
  base::Error SetInterfaceCounter(const std::string& interface, const std::string& counter, uint64_t value);
  // Moves every interface's in-octets counter by one.
  void Touch();

  // Stops the store, so streams and silent calls end, without waiting.
  void StopStore() { store_->Stop(); }
  // Stops serving: what still waits for a client at the deadline is
  // cancelled. Idempotent; the destructor calls it with kShutdownGrace.
  void Shutdown(std::chrono::system_clock::time_point deadline);

 private:
  Device() = default;

  std::unique_ptr<Fault> fault_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
  std::unique_ptr<grpc::Server> server_;
  int port_ = 0;
  std::once_flag shutdown_;
};

}  // namespace gnmitarget
