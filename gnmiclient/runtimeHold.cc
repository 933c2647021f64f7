#include "gnmiclient/runtimeHold.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace gnmi {

// An address no call is ever made to: a channel connects only when a call needs it.
RuntimeHold::RuntimeHold()
    : channel_(grpc::CreateChannel("unix:/dev/null/gnmi-runtime-hold", grpc::InsecureChannelCredentials())) {}

RuntimeHold::~RuntimeHold() = default;

}  // namespace gnmi
