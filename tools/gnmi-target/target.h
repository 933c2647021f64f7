#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/context.h"
#include "platform/base/result.h"
#include "tools/gnmi-target/targetOptions.h"

namespace gnmitarget {

class TargetServer;

// A Target is a running gNMI device simulator: a gRPC server on its own
// threads. All members may be called from any thread.
class Target {
 public:
  // Loads the data tree and starts serving. InvalidArgument for options it
  // refuses: unreadable, oversized or malformed files (the path and cause in
  // the message), a malformed address, an unknown fault mode; Unavailable for
  // an address it cannot bind.
  static base::Result<std::unique_ptr<Target>> Start(const TargetOptions& options);
  ~Target();
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;

  int port() const;
  std::string address() const;  // "127.0.0.1:<port>" (the host it bound, with the real port);
                                // a Unix socket address as given

  // Client metadata of the latest RPC, names in lower case.
  base::Metadata lastMetadata() const;
  // "gzip" when the latest request message arrived gzip-compressed, else "".
  std::string lastRequestCompression() const;

  // The Set RPCs that reached the target, whatever their outcome.
  uint64_t setCalls() const;

  // Sets state/counters/<counter> of an interface (creating the interface's
  // counters when missing); streaming ON_CHANGE subscriptions see the change.
  // NotFound when the interface does not exist.
  base::Error SetInterfaceCounter(const std::string& interface, const std::string& counter,
                                  uint64_t value);
  // Moves every interface's in-octets counter by one: a change for ON_CHANGE tests.
  void Touch();

  // Stops serving: open streams end with CANCELLED. Idempotent; the destructor calls it.
  void Shutdown();

 private:
  explicit Target(std::unique_ptr<TargetServer> server);
  std::unique_ptr<TargetServer> server_;
};

}  // namespace gnmitarget
