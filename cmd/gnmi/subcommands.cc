#include "cmd/gnmi/probe.h"
#include "cmd/gnmi/subcommand.h"

namespace probe {

namespace {

const SubcommandEntry kSubcommands[] = {
    {"probe", "Probe the device (what gnmi without a subcommand does)", MakeProbe},
};

}  // namespace

std::span<const SubcommandEntry> Subcommands() { return kSubcommands; }

}  // namespace probe
