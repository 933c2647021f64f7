// The toolkit's per-request and per-update costs: path parsing on the probe's
// way out, rendering on a subscription's way in.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gnmiclient/client.h"
#include "gnmiclient/internal/jsonText.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"

namespace {

// Position matters: BM_SplitAndParse picks an entry by its argument, BM_ProbeGetRequest uses entry
// 0 and BM_StrPath entry 1. The second and third literals have no comma between them and join into
// one path, so there are three entries.
const std::vector<std::string> kPathTexts = {
    "/interfaces/interface[name=*]/name",
    "/network-instances/network-instance[name=default]/protocols/protocol[identifier=BGP][name=bgp]"
    "/bgp/neighbors/neighbor[neighbor-address=10.0.0.1]/afi-safis/afi-safi[afi-safi-name=IPV4_UNICAST]/state",
    "/interfaces/interface[name=Ethernet1\\/1]/subinterfaces/subinterface[index=0]/ipv4/addresses",
};

void BM_SplitAndParse(benchmark::State& state) {
  const std::string& text = kPathTexts[static_cast<size_t>(state.range(0))];
  for (auto _ : state) {
    benchmark::DoNotOptimize(gnmi::ParseGNMIElements(gnmi::SplitPath(text)));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// DenseRange includes both ends, so it runs indexes 0, 1 and 2. A path added to kPathTexts is
// measured only if the upper bound grows with it.
BENCHMARK(BM_SplitAndParse)->DenseRange(0, 2);

// Splitting is inside the loop, so the figure covers the whole way from path text to finished
// request.
void BM_ProbeGetRequest(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(gnmi::NewGetRequest(gnmi::SplitPaths({kPathTexts[0]}), ""));
  }
}
BENCHMARK(BM_ProbeGetRequest);

void BM_StrPath(benchmark::State& state) {
  // Parsed once before the loop, so only the rendering is timed.
  const gnmi::Path path = *gnmi::ParseGNMIElements(gnmi::SplitPath(kPathTexts[1]));
  for (auto _ : state) benchmark::DoNotOptimize(gnmi::StrPath(&path));
}
BENCHMARK(BM_StrPath);

// The separator goes before every member but the first, which avoids a trailing comma; zero
// members give "{}". Member 2 starts "counter-2": {"value": 1954, and its label holds escaped
// quotes.
std::string jsonDocument(int members) {
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    if (i > 0) text += ", ";
    text += "\"counter-" + std::to_string(i) + "\": {\"value\": " + std::to_string(i * 977) +
            ", \"label\": \"in \\\"octets\\\"\", \"up\": true, \"list\": [1.5, -2e3, null]}";
  }
  return text + "}";
}

void BM_StrJSON(benchmark::State& state) {
  const std::string text = jsonDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(gnmi::strJSON(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Throughput is counted in input bytes, so the 10-member and 1000-member runs can be compared
// directly.
BENCHMARK(BM_StrJSON)->Arg(10)->Arg(1000);

// One notification of 64 counter updates printed to /dev/null, per update.
void BM_LogSubscribeResponse(benchmark::State& state) {
  gnmi::SubscribeResponse response;
  gnmi::Notification& n = *response.mutable_update();
  n.set_timestamp(1700000000123456789);
  *n.mutable_prefix() = *gnmi::ParseGNMIElements({"interfaces", "interface[name=Ethernet1]", "state", "counters"});
  // The target must be set after the prefix is assigned, because that assignment replaces the
  // whole message and would erase it.
  n.mutable_prefix()->set_target("dev1");
  for (int i = 0; i < 64; ++i) {
    gnmi::Update& u = *n.add_update();
    *u.mutable_path() = *gnmi::ParseGNMIElements({"counter-" + std::to_string(i)});
    // Values run from 0 to 61,894,454,139 at i = 63, so short and long numbers are both printed.
    u.mutable_val()->set_uint_val(982451653ULL * static_cast<uint64_t>(i));
  }
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (auto _ : state) benchmark::DoNotOptimize(gnmi::LogSubscribeResponse(response, devNull));
  ::close(devNull);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n.update_size()));
}
BENCHMARK(BM_LogSubscribeResponse);

}  // namespace

BENCHMARK_MAIN();
