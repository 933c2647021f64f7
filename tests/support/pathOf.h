#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"

namespace testsupport {

// One element of a path: its name and its keys.
struct Elem {
  std::string name;
  std::map<std::string, std::string> keys;
};

// A gNMI path of `elem` entries, built field by field so that tests of the
// path parsers and renderers do not build their expectations with them:
// PathOf({{"interfaces"}, {"interface", {{"name", "Ethernet1"}}}, {"name"}}).
gnmi::Path PathOf(const std::vector<Elem>& elems);

// "/a/b[k=v]/c" as PathOf builds it (elem only); no escapes, enough for tests
// whose subject is not the path syntax.
gnmi::Path PathOfText(std::string_view text);

}  // namespace testsupport
