/*
 * Translates between gRPC and the base types: a call's status into an Error, a Context's metadata
 * and deadline into the call.
 */
#include "platform/gnmi/internal/status.h"

#include "platform/gnmi/metadata.h"

namespace gnmi {

base::Error ErrorFromStatus(const grpc::Status& status) {
  if (status.ok()) return {};
  // The number is kept as it is, so base::Code must number its codes as gRPC does.
  auto code = static_cast<base::Code>(status.error_code());
  return base::Error::New(
      "rpc error: code = " + std::string(base::CodeName(code)) + " desc = " + status.error_message(), code);
}

base::Error ApplyContext(const base::Context& ctx, grpc::ClientContext* call) {
  for (const auto& [name, value] : ctx.OutgoingMetadata()) {
    if (base::Error err = CheckMetadata(name, value); err) return err;
  }
  for (const auto& [name, value] : ctx.OutgoingMetadata()) call->AddMetadata(name, value);
  if (auto deadline = ctx.Deadline()) call->set_deadline(*deadline);
  return {};
}

}  // namespace gnmi
