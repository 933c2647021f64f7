#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"

namespace CLI {
class App;
}  // namespace CLI

namespace probe {

// The paths of a get or a subscribe: operands and --path (repeatable), as
// other gNMI clients take them.
struct PathOperands {
  std::vector<std::string> operands, options;

  // Adds the operands and --path to app.
  void Add(CLI::App& app, const char* description);
};

// One path with its origin: "openconfig:/interfaces" names the origin
// "openconfig"; a path without one takes defaultOrigin (--origin).
struct OriginPath {
  std::string origin, path;
};

// The operands, then the --path values; a usage error when there are none.
base::Result<std::vector<OriginPath>> OriginPaths(const PathOperands& given, const std::string& defaultOrigin);

}  // namespace probe
