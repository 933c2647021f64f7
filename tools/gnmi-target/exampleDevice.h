#pragma once

#include <memory>

#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// The built-in example device, exampleDevice.json: the interfaces Ethernet1
// to Ethernet4 (Ethernet1 with subinterface 0), Management1 and Loopback0;
// the system's hostname, domain name, DNS and NTP servers; the default
// network instance with its BGP global settings and two neighbours; the
// chassis and two line cards; and one IPv4 ACL.
std::unique_ptr<Tree> ExampleDevice();

// A device with interfaces Ethernet1..EthernetN, for load tests: config and
// state with name, type, mtu, enabled and counters. Built node by node, so a
// large device costs its tree and nothing more.
std::unique_ptr<Tree> GeneratedDevice(int interfaces);

}  // namespace gnmitarget
