/*
 * Holds the fixed table of subcommands and hands it out as a span over static storage, so pointers
 * to its entries stay valid for the whole process.
 */
#include "cmd/gnmi/capabilities.h"
#include "cmd/gnmi/get.h"
#include "cmd/gnmi/probe.h"
#include "cmd/gnmi/schema.h"
#include "cmd/gnmi/set.h"
#include "cmd/gnmi/subcommand.h"
#include "cmd/gnmi/subscribe.h"
#include "cmd/gnmi/validate.h"

namespace probe {

namespace {

// Order matters: the parser falls back to the first entry. The trailing flags are asksEncoding,
// then offline, false when omitted; "false, true" means no encoding and no connection settings
// resolved.
const SubcommandEntry kSubcommands[] = {
    {"probe", "Probe the device (what gnmi without a subcommand does)", MakeProbe, true},
    {"capabilities", "The device's gNMI version, encodings and models", MakeCapabilities},
    {"get", "One Get of the given paths, the answer as text, JSON lines or a decoded tree", MakeGet, true},
    {"subscribe", "One subscription (once, poll or stream), printed line by line", MakeSubscribe, true},
    {"set", "Change the device's configuration, checked against the OpenConfig model first", MakeSet},
    {"schema", "The OpenConfig model: a node's type, restrictions and children, or a search by name", MakeSchema,
     false, true},
    {"validate", "Check RFC 7951 documents against the OpenConfig model, offline", MakeValidate, false, true},
};

}  // namespace

std::span<const SubcommandEntry> Subcommands() { return kSubcommands; }

}  // namespace probe
