#pragma once

#include <grpcpp/channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include <memory>
#include <string_view>

namespace gnmi {

// The network and address an address text names. Split at every "://":
// exactly two pieces are network and address ("tcp://10.0.0.1:6030");
// otherwise the first piece is an address on "tcp" ("localhost:9339", and "a"
// for "a://b://c"). The views point into addrIn.
struct DialTarget {
  std::string_view network;
  std::string_view addr;
};
DialTarget splitDialTarget(std::string_view addrIn);

// A channel to addrIn as splitDialTarget reads it. gRPC C++ takes no dialler
// function, so the split picks the channel target instead: a "tcp" address
// goes to gRPC unchanged (its resolver also knows schemes such as "unix:" and
// "ipv4:"), but for an IP address and port, named by its scheme ("ipv4:" or
// "ipv6:") so that no resolver runs; a "unix" one becomes "unix:<path>". On any other network every RPC
// fails with Unavailable "dial <network>: unknown network <network>", as a
// connection that cannot be opened would. Nothing connects until the first RPC.
std::shared_ptr<grpc::Channel> dialChannel(std::string_view addrIn,
                                           const std::shared_ptr<grpc::ChannelCredentials>& credentials,
                                           const grpc::ChannelArguments& args);

}  // namespace gnmi
