/*
 * Validates data by decoding it into an empty scratch tree in dry run and turning the violations
 * found into an error; the checks share one catalogue model, built at first use.
 */
#include "tools/gnmi-target/modelCheck.h"

#include "generated/openconfig/yang.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/dataTree.h"

namespace gnmitarget {

namespace {

// A function-local static is initialised once even under concurrent calls, and the model is never
// deleted, so it stays usable during exit. Init comes before the schema is read.
const yang::DataModel& catalogue() {
  static const yang::DataModel* model = [] {
    openconfig::Init();
    return new yang::DataModel(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  }();
  return *model;
}

}  // namespace

void LoadCatalogue() { catalogue(); }

std::vector<base::Error> CheckConfigUpdates(const gnmi::SetRequest& request) {
  yang::DataTree scratch(catalogue());
  yang::DataDecodeOptions options;
  options.configOnly = true;
  options.dryRun = true;
  std::vector<base::Error> verdicts;
  // Both lists go through the same merge decode; deletes get no verdict, so with 2 replaces the
  // first update's verdict is at index 2.
  for (const auto* updates : {&request.replace(), &request.update()})
    for (const gnmi::Update& update : *updates)
      verdicts.push_back(yang::ViolationsError(
          yang::DecodeUpdate(scratch, request.prefix(), update, yang::DecodeMode::kMerge, options)));
  return verdicts;
}

std::string_view CatalogueTopModule(std::string_view module, std::string_view name) {
  const yang::DataModel& model = catalogue();
  const yang::SchemaNode* top = model.root().Child(name);
  // A top-level node that is not a container counts as absent, as does a container found in
  // another module than the one asked for.
  if (top == nullptr || !top->IsContainer()) return {};
  std::string_view found = model.ModuleOf(*top);
  return module.empty() || module == found ? found : std::string_view();
}

base::Error CheckDocument(std::string_view json) {
  yang::DataTree scratch(catalogue());
  yang::DataDecodeOptions options;
  options.dryRun = true;
  return yang::ViolationsError(yang::DecodeJson(scratch, {}, {}, json, yang::DecodeMode::kMerge, options));
}

}  // namespace gnmitarget
