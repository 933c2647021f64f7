#pragma once

#include <grpcpp/grpcpp.h>

#include "platform/base/context.h"
#include "platform/base/error.h"

namespace gnmi {

// The Error of an RPC status: empty for OK, otherwise
// "rpc error: code = <Name> desc = <message>" with the status's code.
base::Error ErrorFromStatus(const grpc::Status& status);

// Copies the context's outgoing metadata and deadline into a call's context.
// Cancellation is armed separately (see Client), since it must outlive this call.
// Metadata that gRPC cannot carry (see CheckMetadata) is refused with that
// error before any of it is copied, so the call must not be made.
base::Error ApplyContext(const base::Context& ctx, grpc::ClientContext* call);

}  // namespace gnmi
