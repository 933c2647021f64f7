// strJSON on JSON as devices send it: a compact RFC 7951 interfaces tree
// (it holds commas, so it is indented) and a one-member-per-level leaf
// document written with whitespace (no comma, so it is compacted).

#include <benchmark/benchmark.h>

#include <string>

#include "gnmiclient/internal/jsonText.h"

namespace {

// n interfaces with their config and state counters, as json_ietf_val.
std::string interfacesDocument(int n) {
  std::string json = R"({"openconfig-interfaces:interfaces":{"interface":[)";
  for (int i = 1; i <= n; ++i) {
    const std::string name = "Ethernet" + std::to_string(i);
    if (i > 1) json += ',';
    json += R"({"name":")" + name + R"(","config":{"name":")" + name +
            R"(","type":"iana-if-type:ethernetCsmacd","mtu":9214,"description":"uplink \"spine-)" +
            std::to_string(i % 4) + R"(\"","enabled":true},"state":{"name":")" + name +
            R"(","admin-status":"UP","oper-status":"UP","ifindex":)" + std::to_string(i) +
            R"(,"counters":{"in-octets":")" + std::to_string(1234567890123ULL * i) +
            R"(","out-octets":")" + std::to_string(987654321ULL * i) +
            R"(","in-errors":"0","out-discards":"3"},"loopback-mode":false}})";
  }
  json += "]}}";
  return json;
}

constexpr const char* kLeafDocument = R"({
  "openconfig-interfaces:interface": {
    "state": {
      "counters": {
        "in-octets": "1234567890123"
      }
    }
  }
}
)";

void BM_StrJSONDevice(benchmark::State& state, const std::string& json) {
  for (auto _ : state) {
    std::string text = gnmi::strJSON(json);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(json.size()));
  state.counters["input_bytes"] = static_cast<double>(json.size());
}

BENCHMARK_CAPTURE(BM_StrJSONDevice, indent_interfaces_100, interfacesDocument(100));
BENCHMARK_CAPTURE(BM_StrJSONDevice, compact_leaf, std::string(kLeafDocument));

}  // namespace
