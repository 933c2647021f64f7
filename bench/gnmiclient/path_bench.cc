// Path text to gNMI Path: SplitPath then ParseGNMIElements, for the probe's
// path and a long path with several keyed elements.

#include <benchmark/benchmark.h>

#include <string_view>

#include "gnmiclient/path.h"

namespace {

constexpr std::string_view kProbePath = "/interfaces/interface[name=*]/name";
constexpr std::string_view kLongPath =
    "/network-instances/network-instance[name=default]/protocols/protocol[identifier=BGP][name=bgp]"
    "/bgp/neighbors/neighbor[neighbor-address=2001:db8::1]/afi-safis/afi-safi[afi-safi-name=IPV6_UNICAST]"
    "/apply-policy/state/import-policy[name=in\\]bound\\/v6]/config/description";

void BM_PathParse(benchmark::State& state, std::string_view text) {
  for (auto _ : state) {
    auto path = gnmi::ParseGNMIElements(gnmi::SplitPath(text));
    if (!path.ok()) return state.SkipWithError(path.error().message().c_str());
    benchmark::DoNotOptimize(path);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

BENCHMARK_CAPTURE(BM_PathParse, probe, kProbePath);
BENCHMARK_CAPTURE(BM_PathParse, long_keyed, kLongPath);

}  // namespace
