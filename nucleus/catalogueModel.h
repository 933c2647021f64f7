#pragma once

#include "platform/yang/dataModel.h"

namespace nucleus {

// The data model of the full catalogue (openconfig::SchemaTree() with its
// enumerations and module roots), which every data tree of the subcommands
// uses. Built on the first call, after start-up has loaded the catalogue;
// immutable afterwards, so any thread may use it.
const yang::DataModel& CatalogueModel();

}  // namespace nucleus
