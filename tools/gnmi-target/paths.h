#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// A node a request path names, with its concrete path (elements only, every
// list element keyed with the entry's keys).
struct Match {
  const Node* node;
  gnmi::Path path;
};

// Resolves prefix + path against the tree. Path elements come from `elem`, or
// from the older `element` texts ("interface[name=X]") when `elem` is empty.
// A key "*", a list element without keys and an element named "*" match every
// member; a path ending at a list names each entry. The origin (the path's,
// else the prefix's) is "", "openconfig" or a top-level module's name.
// InvalidArgument for a malformed path, NotFound when it names nothing.
base::Result<std::vector<Match>> Resolve(const Node& root, const gnmi::Path& prefix, const gnmi::Path& path);

// The path in the textual form /a/b[k=v]/c, for messages.
std::string PathText(const gnmi::Path& path);

}  // namespace gnmitarget
