/*
 * Has Abseil measure the CPU frequency now and discards the value.
 */
#include "platform/gnmi/concurrentDials.h"

#include <absl/base/internal/sysinfo.h>

namespace gnmi {

void PrepareForConcurrentDials() { (void)absl::base_internal::NominalCPUFrequency(); }

}  // namespace gnmi
