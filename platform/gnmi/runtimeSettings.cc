#include "platform/gnmi/runtimeSettings.h"

#include <absl/base/internal/sysinfo.h>
#include <absl/synchronization/mutex.h>

#include <mutex>

namespace gnmi {

void SettleRuntime() {
  static std::once_flag settled;
  std::call_once(settled, [] {
    absl::SetMutexDeadlockDetectionMode(absl::OnDeadlockCycle::kIgnore);
    absl::base_internal::NominalCPUFrequency();
  });
}

}  // namespace gnmi
