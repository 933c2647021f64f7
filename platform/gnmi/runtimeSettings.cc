/*
 * Changes process-wide runtime settings that gRPC's threads later depend on.
 */
#include "platform/gnmi/runtimeSettings.h"

#include <absl/base/internal/sysinfo.h>
#include <absl/synchronization/mutex.h>

#include <cstdlib>
#include <mutex>

namespace gnmi {

void SettleRuntime() {
  static std::once_flag settled;
  std::call_once(settled, [] {
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
    // Called for its side effect: the result is cached inside abseil, so later callers read no
    // file.
    absl::base_internal::NominalCPUFrequency();
  });
}

void PreferPollPerCall() { ::setenv("GRPC_POLL_STRATEGY", "poll", /*overwrite=*/0); }

}  // namespace gnmi
