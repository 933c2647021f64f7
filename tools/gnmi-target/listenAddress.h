#pragma once

#include <string>

#include "platform/base/result.h"

namespace gnmitarget {

// A listening address HOST:PORT split into its parts; an IPv6 host keeps its
// brackets ("[::1]:9339"), since gRPC wants them back that way.
struct ListenAddress {
  std::string host;  // a Unix socket address whole ("unix:/run/x.sock")
  int port = 0;      // 0: any free port; -1 for a Unix socket

  bool unixSocket() const { return port < 0; }
  // "HOST:PORT" with the given port; a Unix socket address as it is.
  std::string text(int boundPort) const { return unixSocket() ? host : host + ":" + std::to_string(boundPort); }
};

// Parses HOST:PORT, or passes a Unix socket address ("unix:PATH",
// "unix-abstract:NAME") through as gRPC takes it. The port is a decimal number 0-65535 (0: any free port);
// a missing, empty, signed or out-of-range port is refused rather than left to
// gRPC, which reads a missing port as 443 and wraps large ones.
// InvalidArgument naming the address otherwise.
base::Result<ListenAddress> ParseListenAddress(const std::string& address);

}  // namespace gnmitarget
