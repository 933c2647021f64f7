#pragma once

#include <memory>
#include <string>

#include "platform/base/result.h"
#include "platform/yang/dataTree.h"

namespace gnmitarget {

// The data of one device of a simulated fleet, told apart from the others by
// its name (the system's hostname, in config and state), its number of
// interfaces Ethernet1..EthernetN and its counters, which start from values
// that depend on its position. Written as RFC 7951 text and loaded, as a
// data file is. The hostname holds letters, digits and "-" only.
base::Result<std::unique_ptr<yang::DataTree>> FleetDevice(const std::string& hostname, int interfaces, int position);

}  // namespace gnmitarget
