#pragma once

#include <string>
#include <string_view>

#include "platform/yang/schemaNode.h"

namespace yang {

// The data path of node from the root, without module names:
// "/interfaces/interface/state/oper-status"; "/" for the root. The key of
// EnumTypes and the place named in error texts.
std::string DataPath(const SchemaNode& node);

// name without its "module:" prefix; the prefix goes to *module ("" if none).
std::string_view StripPrefix(std::string_view name, std::string_view* module = nullptr);

}  // namespace yang
