#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/yang/schemaNode.h"

namespace probe {

// The words a partly typed path text may become, for shell completion; each
// begins with typed. The element being typed completes to the children of the
// node the elements before it name (keys in brackets and module names are
// skipped, as FindSchemaNode skips them): a container as "name/", a list as
// "name/" and "name[KEY=" (its first key), a leaf as "name". Inside a
// list's brackets, the keys not given yet complete as "KEY=". Nothing when the
// elements before do not name a node, or after "=" outside brackets (a set's
// PATH=VALUE, whose value is free). An empty text completes from "/". In name
// order. Pure; any thread may call it.
std::vector<std::string> CompletePath(const yang::SchemaNode& root, std::string_view typed);

}  // namespace probe
