#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/context.h"
#include "platform/base/result.h"

namespace gnmitarget {

// The largest data file a target reads, and the most interfaces it
// generates: a million interfaces take about 3 GB, and a Get of all their
// names about 1.2 GB more while it is answered.
inline constexpr size_t kDataFileLimit = 256u << 20;
inline constexpr int kMaxInterfaces = 1000000;

// What a simulated device serves and demands.
struct TargetOptions {
  std::string address = "127.0.0.1:9339";  // HOST:PORT, port 0-65535, 0 picks a free one;
                                            // or unix:PATH
  std::string username, password;           // empty username: no credentials demanded
  std::string tlsCert, tlsKey, clientCa;    // PEM paths; empty tlsCert: plaintext;
                                            // clientCa: client certificates required and verified
  std::string token;                        // bearer token demanded; empty: none
  std::string dataFile;                     // RFC 7951 JSON tree, at most kDataFileLimit bytes;
                                            // empty: built-in example device
  int interfaces = 0;                       // 1..kMaxInterfaces: generate Ethernet1..EthernetN instead
  bool prefixedNotifications = false;       // Get answers put the leading path elements into
                                            // the notification's prefix, as many devices do
  std::string fault;                        // "" or a fault mode (FaultModes() lists them)
  std::chrono::milliseconds counterInterval{0};  // > 0: Touch() this often, so counters move
  std::vector<std::string> encodings;       // "json", "json_ietf", "proto": what Capabilities lists
                                            // and Get and Subscribe accept; empty: all three
  bool readOnly = false;                    // Set answers PERMISSION_DENIED

  // Bounds on what one client can make the target do (RESOURCE_EXHAUSTED beyond).
  size_t maxPaths = 1000;                   // paths in one Get, subscriptions in one Subscribe,
                                            // operations in one Set
  size_t maxAnswerBytes = 128u << 20;       // one GetResponse, or one round of a subscription:
                                            // room for every name of kMaxInterfaces interfaces
  std::chrono::milliseconds writeTimeout{10000};  // a subscription write the client does not
                                                 // take within this ends its stream
  int maxStreamsPerConnection = 100;        // concurrent calls on one HTTP/2 connection
  int maxThreads = 256;                     // server threads serving calls, over all connections
  size_t maxBufferBytes = 256u << 20;       // gRPC's buffers over all calls
};

// The fault modes a target knows, for --help and option checks.
const std::vector<std::string>& FaultModes();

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
