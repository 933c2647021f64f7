// Set-node on the interfaces model: the probe's update,
// /interfaces/interface[name=X]/name = string_val X, with both options.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "platform/yang/setNode.h"

namespace {

constexpr int kNames = 1024;
// Both benchmarks pass the same options, so their figures differ by the state of the tree and not
// by the settings.
constexpr yang::SetNodeOption kOptions[] = {yang::SetNodeOption::CreateMissingNodes,
                                            yang::SetNodeOption::TolerateJsonDeviations};

// Paths and values made ahead of the timed loops. Entry i of one vector belongs to entry i of the
// other.
struct Updates {
  std::shared_ptr<yang::SchemaTree> tree;
  std::vector<gnmi::Path> paths;
  std::vector<gnmi::TypedValue> values;

  // Both vectors get their full size here, so the loop can fill them by index.
  Updates() : tree(*arista::UnzipSchema()), paths(kNames), values(kNames) {
    for (int i = 0; i < kNames; ++i) {
      // Runs from Ethernet1/1 for i = 0 to Ethernet22/16 for i = 1023, with no name twice.
      const std::string name = "Ethernet" + std::to_string(i / 48 + 1) + "/" + std::to_string(i % 48 + 1);
      paths[i].add_elem()->set_name("interfaces");
      gnmi::PathElem* list = paths[i].add_elem();
      list->set_name("interface");
      (*list->mutable_key())["name"] = name;
      paths[i].add_elem()->set_name("name");
      // The leaf's value equals the key in its path, as a list entry's key leaf must.
      values[i].set_string_val(name);
    }
  }
  // The reference points into the tree, so it is valid only while this object holds it.
  const yang::SchemaNode& root() const { return *tree->Find("Device"); }
};

// Members exist already: the walk, the key lookup and the store.
void BM_SetNodeExistingMember(benchmark::State& state) {
  // The device starts empty: the first 1024 rounds create the members, and the later ones find
  // them.
  const Updates updates;
  arista::Device device;
  int i = 0;
  for (auto _ : state) {
    base::Error error = yang::SetNode(updates.root(), device, updates.paths[i], &updates.values[i], kOptions);
    if (error) state.SkipWithError(error.message().c_str());
    // Goes back to 0 after 1023, so any number of rounds stays inside the vectors.
    i = (i + 1) % kNames;
  }
  state.SetItemsProcessed(state.iterations());
}

// Each round decodes all updates into a new tree, as one Get response does.
void BM_SetNodeNewTree(benchmark::State& state) {
  const Updates updates;
  for (auto _ : state) {
    // Declared inside the loop, so making and destroying the tree are part of the round's time.
    arista::Device device;
    for (int i = 0; i < kNames; ++i) {
      base::Error error = yang::SetNode(updates.root(), device, updates.paths[i], &updates.values[i], kOptions);
      if (error) state.SkipWithError(error.message().c_str());
    }
    benchmark::DoNotOptimize(device);
  }
  // Counts updates and not trees, so the rate compares directly with the other benchmark's.
  state.SetItemsProcessed(state.iterations() * kNames);
}

BENCHMARK(BM_SetNodeExistingMember);
BENCHMARK(BM_SetNodeNewTree);

}  // namespace

BENCHMARK_MAIN();
