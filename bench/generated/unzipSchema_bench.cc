// Start-up cost of the bindings: loading a schema document (inflate, parse,
// build) and the resident memory a loaded tree keeps.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "generated/arista/yang.h"
#include "generated/openconfig/yang.h"

namespace {

// The document's JSON size: the gzip trailer's ISIZE.
uint64_t jsonSize(std::string_view gzip) {
  const auto* end = reinterpret_cast<const unsigned char*>(gzip.data() + gzip.size());
  return uint64_t{end[-4]} | uint64_t{end[-3]} << 8 | uint64_t{end[-2]} << 16 | uint64_t{end[-1]} << 24;
}

long residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

template <auto Unzip>
void unzipSchema(benchmark::State& state, std::string_view document) {
  for (auto _ : state) {
    auto tree = Unzip();
    if (!tree.ok()) state.SkipWithError(tree.error().message().c_str());
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * jsonSize(document)));
  state.counters["json_bytes"] = static_cast<double>(jsonSize(document));
  state.counters["gzip_bytes"] = static_cast<double>(document.size());
}

void BM_UnzipSchemaArista(benchmark::State& state) { unzipSchema<arista::UnzipSchema>(state, arista::ySchema()); }
void BM_UnzipSchemaOpenconfig(benchmark::State& state) {
  unzipSchema<openconfig::UnzipSchema>(state, openconfig::ySchema());
}

void BM_SchemaArista(benchmark::State& state) {
  for (auto _ : state) {
    auto schema = arista::Schema();
    if (!schema.ok()) state.SkipWithError(schema.error().message().c_str());
    benchmark::DoNotOptimize(schema);
  }
}

// Resident memory with the freed heap handed back first, so pages that loading
// freed and the allocator kept do not count, and reused ones do not hide a tree.
long liveResidentBytes() {
  ::malloc_trim(0);
  return residentBytes();
}

// Keeps several trees alive and reports the resident memory each one adds.
void BM_ResidentTreeOpenconfig(benchmark::State& state) {
  constexpr int kTrees = 8;
  double perTree = 0;
  for (auto _ : state) {
    std::vector<std::shared_ptr<yang::SchemaTree>> trees;
    if (auto warm = openconfig::UnzipSchema(); warm.ok()) trees.push_back(*warm);
    const long before = liveResidentBytes();
    for (int i = 0; i < kTrees; ++i) {
      auto tree = openconfig::UnzipSchema();
      if (!tree.ok()) {
        state.SkipWithError(tree.error().message().c_str());
        break;
      }
      trees.push_back(*tree);
    }
    perTree = static_cast<double>(liveResidentBytes() - before) / kTrees;
  }
  state.counters["resident_bytes_per_tree"] = perTree;
}

BENCHMARK(BM_UnzipSchemaArista)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnzipSchemaOpenconfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchemaArista)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResidentTreeOpenconfig)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
