/*
 * Builds a fleet device's data by assembling one JSON document, hostname first and then the
 * interface list, and loading it through LoadDocument, whose result goes straight to the caller.
 */
#include "tools/gnmi-target/fleetDevice.h"

#include <cstdint>

#include "tools/gnmi-target/catalogue.h"
#include "tools/gnmi-target/exampleDevice.h"

namespace gnmitarget {

base::Result<std::unique_ptr<yang::DataTree>> FleetDevice(const std::string& hostname, int interfaces, int position) {
  // Quoted without escaping, which the header's limit on hostname characters permits.
  std::string host = "\"" + hostname + "\"";
  std::string json = R"({"openconfig-system:system":{"config":{"hostname":)" + host +
                     R"(},"state":{"hostname":)" + host + R"(}},"openconfig-interfaces:interfaces":{"interface":[)";
  for (int index = 1; index <= interfaces; ++index) {
    // Position 2, index 3 gives 2003000.
    if (index > 1) json += ',';
    // Distinct per device and interface, so a reader can tell whose counters it sees.
    AppendGeneratedInterface(json, index, static_cast<uint64_t>(position) * 1000000 + static_cast<uint64_t>(index) * 1000);
  }
  json += "]}}";
  return LoadDocument(json);
}

}  // namespace gnmitarget
