#pragma once

#include <memory>
#include <string>

#include "platform/base/result.h"
#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// The data of one device of a simulated fleet, told apart from the others by
// its name (the system's hostname, in config and state), its number of
// interfaces Ethernet1..EthernetN and its counters, which start from values
// that depend on its position. Written as RFC 7951 text and parsed, as a
// data file is. The hostname holds letters, digits and "-" only.
base::Result<std::unique_ptr<Tree>> FleetDevice(const std::string& hostname, int interfaces, int position);

}  // namespace gnmitarget
