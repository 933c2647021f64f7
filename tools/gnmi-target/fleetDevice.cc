#include "tools/gnmi-target/fleetDevice.h"

#include <cstdint>

namespace gnmitarget {

namespace {

void appendInterface(std::string& json, int index, int position) {
  std::string name = "\"Ethernet" + std::to_string(index) + "\"";
  std::string common = "\"name\":" + name + R"(,"type":"iana-if-type:ethernetCsmacd","mtu":1500,"enabled":true)";
  // Distinct per device and interface, so a reader can tell whose counters it sees.
  uint64_t inOctets = static_cast<uint64_t>(position) * 1000000 + static_cast<uint64_t>(index) * 1000;
  uint64_t outOctets = inOctets / 2;
  json += "{\"name\":" + name + ",\"config\":{" + common + "},\"state\":{" + common +
          ",\"ifindex\":" + std::to_string(index) + R"(,"admin-status":"UP","oper-status":"UP","counters":{)" +
          "\"in-octets\":\"" + std::to_string(inOctets) + "\",\"in-pkts\":\"" + std::to_string(inOctets / 512) +
          "\",\"out-octets\":\"" + std::to_string(outOctets) + "\",\"out-pkts\":\"" +
          std::to_string(outOctets / 512) + "\"}}}";
}

}  // namespace

base::Result<std::unique_ptr<Tree>> FleetDevice(const std::string& hostname, int interfaces, int position) {
  std::string host = "\"" + hostname + "\"";
  std::string json = R"({"openconfig-system:system":{"config":{"hostname":)" + host +
                     R"(},"state":{"hostname":)" + host + R"(}},"openconfig-interfaces:interfaces":{"interface":[)";
  for (int index = 1; index <= interfaces; ++index) {
    if (index > 1) json += ',';
    appendInterface(json, index, position);
  }
  json += "]}}";
  return Tree::Parse(json);
}

}  // namespace gnmitarget
