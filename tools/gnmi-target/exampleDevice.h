#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/yang/dataTree.h"

namespace gnmitarget {

// The built-in example device, exampleDevice.json: the interfaces Ethernet1
// to Ethernet4 (Ethernet1 with subinterface 0), Management1 and Loopback0;
// the system's hostname, domain name, DNS and NTP servers; the default
// network instance with its BGP global settings and two neighbours; the
// chassis and two line cards; and one IPv4 ACL.
std::unique_ptr<yang::DataTree> ExampleDevice();

// A device with interfaces Ethernet1..EthernetN, for load tests: config and
// state with name, type, mtu, enabled and counters. Decoded a slice of
// interfaces at a time, so a large device costs its tree and not the text of it.
std::unique_ptr<yang::DataTree> GeneratedDevice(int interfaces);

// Appends the RFC 7951 entry of the generated interface EthernetINDEX, its
// in-octets counter at inOctets (the others follow from it), to json.
void AppendGeneratedInterface(std::string& json, int index, uint64_t inOctets);

}  // namespace gnmitarget
