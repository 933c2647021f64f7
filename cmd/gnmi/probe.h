#pragma once

#include "cmd/gnmi/settings.h"

namespace probe {

// Runs the probe against one device and returns the process's exit status:
// 0 whatever the failure count. Registering the device failing ends the
// process with status 1 through a fatal record.
int RunProbe(const Settings& settings);

}  // namespace probe
