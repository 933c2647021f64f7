/*
 * Swaps the process-wide log handlers of both runtimes for ones that drop messages.
 */
#include "platform/gnmi/quietLogging.h"

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

namespace gnmi {

void SilenceGrpcLogging() {
  gpr_set_log_function([](gpr_log_func_args*) {});
  google::protobuf::SetLogHandler(nullptr);
}

}  // namespace gnmi
