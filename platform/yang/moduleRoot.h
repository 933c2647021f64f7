#pragma once

#include <string_view>

namespace yang {

// A data path without module names ("/interfaces/interface/ethernet") where the
// module changes, and the module the node there belongs to
// ("openconfig-if-ethernet"), as a binding lists them (ModuleRoots()). The
// schema document names only the prefix of the file that holds a node's
// statement, which for a grouping or an augment is not the node's module; RFC
// 7951 qualifies member names by the module.
struct ModuleRoot {
  std::string_view path;
  std::string_view module;
};

}  // namespace yang
