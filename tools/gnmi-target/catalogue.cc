/*
 * Holds the process-wide OpenConfig model and answers from it which module a top-level container
 * belongs to and whether a JSON document fits. Both lookups go through Catalogue(), so whichever
 * function is called first builds the model.
 */
#include "tools/gnmi-target/catalogue.h"

#include "generated/openconfig/yang.h"
#include "platform/yang/dataDecode.h"

namespace gnmitarget {

const yang::DataModel& Catalogue() {
  // Never deleted, so references handed out stay valid until the process ends. C++ runs the
  // initializer once even when first calls coincide.
  static const yang::DataModel* model = [] {
    openconfig::Init();
    return new yang::DataModel(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  }();
  return *model;
}

std::string_view CatalogueTopModule(std::string_view module, std::string_view name) {
  const yang::DataModel& model = Catalogue();
  const yang::SchemaNode* top = model.root().Child(name);
  if (top == nullptr || !top->IsContainer()) return {};
  std::string_view found = model.ModuleOf(*top);
  return module.empty() || module == found ? found : std::string_view();
}

base::Result<std::unique_ptr<yang::DataTree>> LoadDocument(std::string_view json) {
  auto tree = std::make_unique<yang::DataTree>(Catalogue());
  yang::Violations violations = yang::DecodeJson(*tree, {}, {}, json, yang::DecodeMode::kMerge);
  // On violations the partly filled tree is dropped with this return.
  if (!violations.empty()) return yang::ViolationsError(violations);
  return tree;
}

}  // namespace gnmitarget
