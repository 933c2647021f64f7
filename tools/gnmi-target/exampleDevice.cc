/*
 * Builds the data trees of two devices: one parsed from a JSON document linked into the program,
 * one written as JSON text and decoded in slices. Neither takes text from outside, so a failure to
 * load is a programming error and aborts the process instead of reaching the caller.
 * AppendGeneratedInterface writes a single list entry and leaves the brackets and commas around it
 * to its caller.
 */
#include "tools/gnmi-target/exampleDevice.h"

#include <cstdlib>
#include <string_view>

#include "platform/yang/dataDecode.h"
#include "tools/gnmi-target/catalogue.h"

namespace gnmitarget {

// exampleDevice.json, embedded by the build.
extern const unsigned char kExampleDeviceBytes[];
extern const std::size_t kExampleDeviceSize;

namespace {

// Interfaces decoded at once by GeneratedDevice: a text of about 600 kB.
constexpr int kSlice = 1000;

}  // namespace

std::unique_ptr<yang::DataTree> ExampleDevice() {
  auto tree = LoadDocument(std::string_view(reinterpret_cast<const char*>(kExampleDeviceBytes), kExampleDeviceSize));
  // The document is part of the build, and the tests load it.
  if (!tree.ok()) std::abort();
  return std::move(*tree);
}

void AppendGeneratedInterface(std::string& json, int index, uint64_t inOctets) {
  const std::string name = "Ethernet" + std::to_string(index);
  auto common = [&] {
    json.append("\"name\":\"").append(name).append(R"(","type":"iana-if-type:ethernetCsmacd","mtu":1500,"enabled":true)");
  };
  // Counters go out in quotes because RFC 7951 writes 64-bit integers as strings; last drops the
  // comma that would break the object.
  auto counter = [&](std::string_view counterName, uint64_t value, bool last = false) {
    json.append("\"").append(counterName).append("\":\"").append(std::to_string(value)).append(last ? "\"" : "\",");
  };
  json.append("{\"name\":\"").append(name).append("\",\"config\":{");
  common();
  json.append("},\"state\":{");
  common();
  json.append(",\"ifindex\":").append(std::to_string(index)).append(R"(,"admin-status":"UP","oper-status":"UP","counters":{)");
  // The divisions round down: inOctets 3000 gives 5 in-pkts, 1500 out-octets and 2 out-pkts.
  const uint64_t outOctets = inOctets / 2;
  counter("in-octets", inOctets);
  counter("in-pkts", inOctets / 512);
  counter("in-errors", 0);
  counter("in-discards", 0);
  counter("out-octets", outOctets);
  counter("out-pkts", outOctets / 512);
  counter("out-errors", 0);
  counter("out-discards", 0, true);
  json.append("}}}");
}

std::unique_ptr<yang::DataTree> GeneratedDevice(int interfaces) {
  auto tree = std::make_unique<yang::DataTree>(Catalogue());
  gnmi::Path list;
  list.add_elem()->set_name("openconfig-interfaces:interfaces");
  list.add_elem()->set_name("interface");
  std::string json;
  // 2500 interfaces take three rounds, from 1, 1001 and 2001, the last with 500 entries; merging
  // keeps the entries of earlier rounds. A count of 0 or less skips the loop.
  for (int first = 1; first <= interfaces; first += kSlice) {
    json.clear();
    json.push_back('[');
    for (int i = first; i < first + kSlice && i <= interfaces; ++i) {
      if (i > first) json += ',';
      AppendGeneratedInterface(json, i, static_cast<uint64_t>(i) * 1000);
    }
    json += ']';
    // The text is made here and fits the catalogue.
    if (!yang::DecodeJson(*tree, {}, list, json, yang::DecodeMode::kMerge).empty()) std::abort();
  }
  return tree;
}

}  // namespace gnmitarget
