#include "cmd/gnmi/capabilities.h"
#include "cmd/gnmi/probe.h"
#include "cmd/gnmi/subcommand.h"

namespace probe {

namespace {

const SubcommandEntry kSubcommands[] = {
    {"probe", "Probe the device (what gnmi without a subcommand does)", MakeProbe},
    {"capabilities", "The device's gNMI version, encodings and models", MakeCapabilities},
};

}  // namespace

std::span<const SubcommandEntry> Subcommands() { return kSubcommands; }

}  // namespace probe
