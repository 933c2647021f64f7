#pragma once

#include <string>

namespace probe {

// What gnmi --version prints: the command's version and the gNMI version it
// speaks, then, when it was built from a git checkout, the source revision
// (and whether the checkout held uncommitted changes).
std::string VersionText();

}  // namespace probe
