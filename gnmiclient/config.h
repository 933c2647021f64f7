#pragma once

#include <grpcpp/support/channel_arguments.h>

#include <functional>
#include <string>
#include <vector>

namespace gnmi {

// A caller's connection option: it edits the channel arguments before the
// toolkit sets its own. gRPC keeps the first value of an argument set twice,
// so a caller's compression or message-size setting takes precedence.
using DialOption = std::function<void(grpc::ChannelArguments&)>;

// Config holds the connection settings of one target. The toolkit only reads
// it. All fields empty or false: plaintext, no compression, no credentials.
// Every field has an initializer, so callers may name just the ones they set.
struct Config {
  std::string Addr{};               // "localhost:9339", or "<network>://<address>" (tcp, unix)
  std::string CAFile{};             // PEM roots the target's certificate must chain to; empty: system roots
  std::string CertFile{};           // client certificate (PEM, may hold a chain); empty: none
  std::string KeyFile{};            // the private key of CertFile (PEM)
  std::string Password{};           // sent as call metadata by NewContext
  std::string Username{};           // empty: NewContext adds no metadata
  bool TLS = false;                 // TLS even when CAFile, CertFile and Token are empty
  std::string Compression{};        // "" or "gzip"
  std::vector<DialOption> DialOptions{};
  std::string Token{};              // bearer token sent with every call (TLS only); empty: none
  bool SkipVerify = false;          // TLS without any check of the target's certificate (implies TLS)
};

}  // namespace gnmi
