#pragma once

#include <string>

namespace gnmitarget {

// The RFC 7951 document of the built-in example device: Ethernet1 to
// Ethernet4 (Ethernet1 with subinterface 0), Management1 and Loopback0.
std::string ExampleDeviceJson();

// The RFC 7951 document of a device with interfaces Ethernet1..EthernetN, for
// load tests: config and state with name, type, mtu, enabled and counters.
std::string GeneratedDeviceJson(int interfaces);

}  // namespace gnmitarget
