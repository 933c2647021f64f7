#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "tools/gnmi-target/targetOptions.h"

namespace gnmitarget {

// The most devices one process serves: each holds a listening socket.
inline constexpr int kMaxDevices = 20000;

// One device of a fleet as a client reaches it.
struct FleetMember {
  std::string name;     // "device1".."deviceN", digits padded to N's width; also its hostname
  std::string address;  // "HOST:PORT" with the bound port
  bool silent = false;  // accepts connections and never answers
};

class FleetServer;

// A Fleet is many simulated devices served by one process, each on its own
// listener with its own data (FleetDevice), all demanding the same
// credentials. One gRPC server and one accepting thread serve them all.
// All members may be called from any thread.
class Fleet {
 public:
  // Starts devices devices (1..kMaxDevices), faulty of them (0..devices)
  // silent, spread evenly over the fleet. The other options apply to every
  // device but these: address is HOST:PORT, where port 0 gives each device
  // a free port and any other port the devices consecutive ports from it;
  // device K serves interfaces + (K-1) mod 4 interfaces (interfaces 0: 4);
  // dataFile and the TLS files must be empty (a fleet serves plaintext).
  // InvalidArgument for options it refuses (those of Target::Start too),
  // Unavailable for a port it cannot bind.
  static base::Result<std::unique_ptr<Fleet>> Start(const TargetOptions& options, int devices, int faulty);
  ~Fleet();
  Fleet(const Fleet&) = delete;
  Fleet& operator=(const Fleet&) = delete;

  const std::vector<FleetMember>& members() const;

  // Stops every device: open calls end within a short grace. Idempotent; the
  // destructor calls it.
  void Shutdown();

 private:
  explicit Fleet(std::unique_ptr<FleetServer> server);
  std::unique_ptr<FleetServer> server_;
};

}  // namespace gnmitarget
