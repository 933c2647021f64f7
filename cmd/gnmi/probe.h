#pragma once

#include <memory>

#include "cmd/gnmi/inventory.h"
#include "cmd/gnmi/messageSize.h"
#include "cmd/gnmi/subcommand.h"

namespace probe {

// The probe: one Get of every interface's name, decoded into the device's
// data tree, reported as two debug records. Exit status 0 whatever the
// failure count; registering the device failing ends the process with status
// 1 through a fatal record.
std::unique_ptr<Subcommand> MakeProbe();

// Runs the probe against one device and returns the process's exit status.
int RunProbe(const Connection& connection);

// The probe across several devices: every device is filed in the one
// "openconfig" domain, their Gets and decodes run concurrently (at most
// inventory.parallel at once), each taking an answer up to maxMessage (so
// many answers in flight stay within memory), and each device's two count
// records carry its name ("r1: 0 errors"); then the totals: the errors of
// all devices and the percentage of devices that failed. With one target,
// exactly RunProbe (taking answers up to maxMessage only when it was given).
int RunProbeAcross(const Inventory& inventory, const MessageSizeOption& maxMessage);

}  // namespace probe
