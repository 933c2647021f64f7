#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"
#include "platform/gnmi/gnmi.pb.h"

namespace probe {

// gnmi capabilities: the device's gNMI version, encodings and models, as
// text or (--format json) one JSON document. Status 0, or 1 when the call fails.
std::unique_ptr<Subcommand> MakeCapabilities();

// The two renderings, each ending in a line end.
std::string CapabilitiesText(const gnmi::CapabilityResponse& response);
std::string CapabilitiesJson(const gnmi::CapabilityResponse& response);

}  // namespace probe
