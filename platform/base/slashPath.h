#pragma once

#include <string>
#include <string_view>

namespace base {

// CleanSlashPath returns the shortest path text naming the same path as path,
// by purely lexical steps: runs of slashes become one, "." elements go, each
// ".." removes the element before it (at the root it is dropped; at the start
// of a relative path it stays), and no slash ends the result unless it is "/".
// An empty result is ".". Never fails.
std::string CleanSlashPath(std::string_view path);

}  // namespace base
