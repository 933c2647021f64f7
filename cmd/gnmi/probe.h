#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// The probe: one Get of every interface's name, decoded into the device's
// data tree, reported as two debug records. Exit status 0 whatever the
// failure count; registering the device failing ends the process with status
// 1 through a fatal record.
std::unique_ptr<Subcommand> MakeProbe();

// Runs the probe against one device and returns the process's exit status.
int RunProbe(const Connection& connection);

}  // namespace probe
