#pragma once

#include <string>

#include "tools/gnmi-target/tree.h"

namespace gnmitarget {

// Writes a node as RFC 7951 JSON text: a leaf as its value, a leaf-list as an
// array, a container or list entry as an object. With ietf, the names of the
// top-level members and of members whose module differs from their parent's
// carry "module:"; without, no name does (plain JSON encoding).
std::string WriteJson(const Node& node, bool ietf);

}  // namespace gnmitarget
