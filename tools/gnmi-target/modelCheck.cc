#include "tools/gnmi-target/modelCheck.h"

#include "generated/openconfig/yang.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/dataTree.h"

namespace gnmitarget {

namespace {

const yang::DataModel& catalogue() {
  static const yang::DataModel* model = [] {
    openconfig::Init();
    return new yang::DataModel(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  }();
  return *model;
}

}  // namespace

void LoadCatalogue() { catalogue(); }

base::Error CheckConfigUpdate(const gnmi::Path& prefix, const gnmi::Update& update) {
  yang::DataTree scratch(catalogue());
  yang::DataDecodeOptions options;
  options.configOnly = true;
  options.dryRun = true;
  return yang::ViolationsError(yang::DecodeUpdate(scratch, prefix, update, yang::DecodeMode::kMerge, options));
}

base::Error CheckDocument(std::string_view json) {
  yang::DataTree scratch(catalogue());
  yang::DataDecodeOptions options;
  options.dryRun = true;
  return yang::ViolationsError(yang::DecodeJson(scratch, {}, {}, json, yang::DecodeMode::kMerge, options));
}

}  // namespace gnmitarget
