/*
 * Serves one data model, built once even when several threads make the first call together.
 */
#include "nucleus/catalogueModel.h"

#include "generated/openconfig/yang.h"

namespace nucleus {

const yang::DataModel& CatalogueModel() {
  static const yang::DataModel model(*openconfig::SchemaTree(), openconfig::EnumTypes(), openconfig::ModuleRoots());
  return model;
}

}  // namespace nucleus
