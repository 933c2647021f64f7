#include "tools/gnmi-target/exampleDevice.h"

#include <cstdint>
#include <string_view>

namespace gnmitarget {

namespace {

struct InterfaceData {
  std::string name;
  std::string_view type;  // an iana-if-type identity
  int mtu;
  bool enabled;
  bool up;
  std::string_view description;
  uint64_t inOctets;
};

std::string boolText(bool value) { return value ? "true" : "false"; }

// One member of the interface list. 64-bit counters are strings, as RFC 7951 writes them.
void appendInterface(const InterfaceData& data, int ifindex, std::string& out) {
  std::string common = "\"name\":\"" + data.name + "\",\"type\":\"iana-if-type:" + std::string(data.type) +
                       "\",\"mtu\":" + std::to_string(data.mtu) + ",\"enabled\":" + boolText(data.enabled);
  if (!data.description.empty()) common += ",\"description\":\"" + std::string(data.description) + "\"";
  std::string status = data.up ? "UP" : "DOWN";
  uint64_t inPkts = data.inOctets / 512, outOctets = data.inOctets / 2, outPkts = outOctets / 512;
  out += "{\"name\":\"" + data.name + "\",\"config\":{" + common + "},\"state\":{" + common +
         ",\"ifindex\":" + std::to_string(ifindex) + ",\"admin-status\":\"" + (data.enabled ? "UP" : "DOWN") +
         "\",\"oper-status\":\"" + status + "\",\"counters\":{\"in-octets\":\"" + std::to_string(data.inOctets) +
         "\",\"in-pkts\":\"" + std::to_string(inPkts) + "\",\"in-errors\":\"0\",\"in-discards\":\"0\"" +
         ",\"out-octets\":\"" + std::to_string(outOctets) + "\",\"out-pkts\":\"" + std::to_string(outPkts) +
         "\",\"out-errors\":\"0\",\"out-discards\":\"0\"}}}";
}

std::string document(const std::string& interfaces) {
  return "{\"openconfig-interfaces:interfaces\":{\"interface\":[" + interfaces + "]}}";
}

constexpr std::string_view kSubinterfaceZero =
    ",\"subinterfaces\":{\"subinterface\":[{\"index\":0,\"config\":{\"index\":0,\"enabled\":true},"
    "\"state\":{\"index\":0,\"enabled\":true,\"admin-status\":\"UP\",\"oper-status\":\"UP\"}}]}";

}  // namespace

std::string ExampleDeviceJson() {
  const InterfaceData interfaces[] = {
      {"Ethernet1", "ethernetCsmacd", 1500, true, true, "uplink to spine1", 982451653},
      {"Ethernet2", "ethernetCsmacd", 1500, true, true, "uplink to spine2", 67867967},
      {"Ethernet3", "ethernetCsmacd", 9214, true, false, "", 0},
      {"Ethernet4", "ethernetCsmacd", 1500, false, false, "", 0},
      {"Management1", "ethernetCsmacd", 1500, true, true, "out-of-band management", 3145728},
      {"Loopback0", "softwareLoopback", 65535, true, true, "router id", 0},
  };
  std::string members;
  for (size_t i = 0; i < std::size(interfaces); ++i) {
    if (i > 0) members += ',';
    appendInterface(interfaces[i], static_cast<int>(i + 1), members);
    // Subinterface 0 of the first port gives paths with a numeric key.
    if (i == 0) members.insert(members.size() - 1, kSubinterfaceZero);
  }
  return document(members);
}

std::string GeneratedDeviceJson(int interfaces) {
  std::string members;
  members.reserve(static_cast<size_t>(interfaces) * 512);
  for (int i = 1; i <= interfaces; ++i) {
    if (i > 1) members += ',';
    appendInterface({"Ethernet" + std::to_string(i), "ethernetCsmacd", 1500, true, true, "",
                     static_cast<uint64_t>(i) * 1000},
                    i, members);
  }
  return document(members);
}

}  // namespace gnmitarget
