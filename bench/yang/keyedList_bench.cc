// The first walk over a keyed list of 100,000 interfaces after it was
// filled, which makes the list's key order: names that arrive ascending, in a
// device's order (Ethernet9 before Ethernet10) and shuffled. Filling and
// tearing down are left out of the time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generated/arista/yang.h"

namespace {

constexpr int kInterfaces = 100'000;

enum Arrival { kAscending, kDeviceOrder, kShuffled };

std::vector<std::string> names(Arrival arrival) {
  std::vector<std::string> out;
  for (int i = 1; i <= kInterfaces; ++i) out.push_back("Ethernet" + std::to_string(i));
  if (arrival == kAscending) std::sort(out.begin(), out.end());
  if (arrival == kShuffled) std::shuffle(out.begin(), out.end(), std::mt19937(5));
  return out;
}

void BM_KeyedListFirstWalk(benchmark::State& state) {
  const std::vector<std::string> keys = names(static_cast<Arrival>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto interfaces = std::make_unique<arista::OpenconfigInterfaces_Interfaces>();
    for (const std::string& key : keys) (void)interfaces->NewInterface(key);
    state.ResumeTiming();
    size_t bytes = 0;
    for (const auto& [name, member] : interfaces->Interface) bytes += name.size();
    benchmark::DoNotOptimize(bytes);
    state.PauseTiming();
    interfaces.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kInterfaces);
}

BENCHMARK(BM_KeyedListFirstWalk)->ArgName("arrival")->Arg(kAscending)->Arg(kDeviceOrder)->Arg(kShuffled);

}  // namespace
