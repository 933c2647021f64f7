// RFC 7951 encoding of interfaces-model trees; throughput in bytes of JSON
// written per second.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "generated/arista/yang.h"
#include "platform/yang/encode.h"

namespace {

// Both builders use this count, so the names-only and the full figures cover the same number of
// list entries.
constexpr int kInterfaces = 10000;

// Counts 48 ports to a slot, both from 1: i = 0 gives Ethernet1/1, 47 gives Ethernet1/48 and 48
// gives Ethernet2/1. No two values of i share a name, so the list is never asked for the same key
// twice.
std::string interfaceName(int i) { return "Ethernet" + std::to_string(i / 48 + 1) + "/" + std::to_string(i % 48 + 1); }

// What the probe's Get leaves behind: interfaces with their names only.
std::unique_ptr<arista::Device> namesOnly() {
  auto device = std::make_unique<arista::Device>();
  device->Interfaces = std::make_unique<arista::OpenconfigInterfaces_Interfaces>();
  for (int i = 0; i < kInterfaces; ++i) (void)device->Interfaces->NewInterface(interfaceName(i));
  return device;
}

// A full device: configuration, state with its counters, one subinterface each.
std::unique_ptr<arista::Device> fullTree() {
  auto device = namesOnly();
  // A fixed start value gives the same sequence of numbers in every run, so results can be
  // compared between runs.
  uint64_t n = 1234567;
  for (auto& [name, interface] : device->Interfaces->Interface) {
    auto& config = *(interface.Config = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Config>());
    config.Name = name;
    config.Description = "uplink to spine " + name;
    config.Enabled = true;
    config.Mtu = 9214;
    auto& state = *(interface.State = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_State>());
    state.Name = name;
    state.Enabled = true;
    // The remainder keeps the index to five digits at most: the first n, 1234567, gives 34567.
    state.Ifindex = static_cast<uint32_t>(n % 100000);
    state.LastChange = 1700000000000000000ULL + n;
    state.AdminStatus = arista::OpenconfigInterfaces_Interfaces_Interface_State_AdminStatus_UP;
    state.OperStatus = arista::OpenconfigInterfaces_Interfaces_Interface_State_OperStatus_UP;
    auto& counters =
        *(state.Counters = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_State_Counters>());
    // The counters follow from n: the first interface gets 1851850500 octets in, 1234560 packets
    // out and 9 errors. Once n has been stepped, the products wrap modulo 2^64, which is defined
    // for unsigned numbers and harmless for filler values.
    counters.InOctets = n * 1500;
    counters.OutOctets = n * 1400;
    counters.InPkts = n;
    counters.OutPkts = n - 7;
    counters.InErrors = n % 13;
    counters.CarrierTransitions = 3;
    auto& subs = *(interface.Subinterfaces =
                       std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces>());
    auto& sub = **subs.NewSubinterface(0);
    sub.Config = std::make_unique<arista::OpenconfigInterfaces_Interfaces_Interface_Subinterfaces_Subinterface_Config>();
    sub.Config->Index = 0;
    sub.Config->Enabled = true;
    // One step of a linear congruential generator, wrapping modulo 2^64. It spreads n over the
    // whole 64-bit range, so later interfaces mostly carry long numbers, which RFC 7951 writes as
    // quoted strings.
    n = n * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  return device;
}

// Initialisation and the schema lookup come before the loop, so the time covers the encoding
// alone.
void encode(benchmark::State& state, const arista::Device& device, bool indent) {
  arista::Init();
  const yang::SchemaNode& root = *arista::SchemaTree()->Find("Device");
  size_t bytes = 0;
  for (auto _ : state) {
    auto json = yang::EncodeJSON(device, root, {.indent = indent});
    // A failed result holds no text, so the run ends here, before the size is read.
    if (!json.ok()) {
      state.SkipWithError(json.error().message().c_str());
      return;
    }
    bytes += json->size();
    benchmark::DoNotOptimize(json->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // The mean size of one document, by whole-number division: three rounds totalling 15000000 bytes
  // give 5000000.
  state.counters["json_bytes"] = static_cast<double>(bytes / state.iterations());
}

// The tree is built before encode is entered, so building it is not timed. The temporary lives
// until the call returns, which keeps the reference valid.
void BM_EncodeFullCompact(benchmark::State& state) { encode(state, *fullTree(), false); }
void BM_EncodeFullIndented(benchmark::State& state) { encode(state, *fullTree(), true); }
void BM_EncodeNamesCompact(benchmark::State& state) { encode(state, *namesOnly(), false); }
void BM_EncodeNamesIndented(benchmark::State& state) { encode(state, *namesOnly(), true); }

BENCHMARK(BM_EncodeFullCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeFullIndented)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeNamesCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeNamesIndented)->Unit(benchmark::kMillisecond);

}  // namespace
// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
