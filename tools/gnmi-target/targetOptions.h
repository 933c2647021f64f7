#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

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

}  // namespace gnmitarget
