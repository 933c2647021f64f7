#pragma once

#include <grpcpp/grpcpp.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/base/result.h"
#include "tools/gnmi-target/faults.h"
#include "tools/gnmi-target/service.h"
#include "tools/gnmi-target/store.h"
#include "tools/gnmi-target/targetOptions.h"
#include "tools/gnmi-target/writeWatchdog.h"

namespace gnmitarget {

// How long a stopping server waits for its calls to finish before it cancels them.
inline constexpr auto kShutdownGrace = std::chrono::milliseconds(100);

// The server credentials of the options: plaintext, or TLS with the
// certificate and key (and client CA) read from their files, the key's
// copies wiped. InvalidArgument for unreadable files or a key without its
// certificate and alike.
base::Result<std::shared_ptr<grpc::ServerCredentials>> ServerCredentialsOf(const TargetOptions& options);

// A started gRPC server for service under the options' bounds (calls per
// connection, threads, buffers), listening on listenAddress with
// credentials, or on nothing when listenAddress is empty; *port is the
// bound one. Unavailable when it cannot listen there.
base::Result<std::unique_ptr<grpc::Server>> StartServer(const TargetOptions& options, int maxThreads,
                                                        grpc::Service& service, const std::string& listenAddress,
                                                        const std::shared_ptr<grpc::ServerCredentials>& credentials,
                                                        int* port);

// One simulated device: its data tree, fault and gNMI service, without a
// server or thread of its own, so a process can hold thousands; whoever
// serves it runs the calls, and what runs periodically (Upkeep) and the
// write watchdog are shared. All members may be called from any thread.
class Device {
 public:
  // InvalidArgument for an unknown fault mode or encoding.
  static base::Result<std::unique_ptr<Device>> Start(const TargetOptions& options, std::unique_ptr<yang::DataTree> tree,
                                                     WriteWatchdog& watchdog);
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Store& store() { return *store_; }
  Service& service() { return *service_; }

  // Sets state/counters/<counter> of an interface (creating the interface's
  // counters when missing). NotFound when the interface does not exist,
  // InvalidArgument for a counter the model lacks or a value outside its type.
  base::Error SetInterfaceCounter(const std::string& interface, const std::string& counter, uint64_t value);
  // Moves every interface's in-octets counter by one.
  void Touch();

  // Stops the store: streams and silent calls end, so a server's shutdown
  // only has to cancel what still waits for its client.
  void Stop() { store_->Stop(); }

 private:
  Device() = default;

  std::unique_ptr<Fault> fault_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<Service> service_;
};

}  // namespace gnmitarget
