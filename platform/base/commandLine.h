#pragma once

#include <string>
#include <vector>

namespace base {

// SplitEmptyOptionValues turns every "--name=" into "--name" and "", so that
// a command-line parser that reads "--name=" as a name whose value is the
// next argument (CLI11 does) sees the empty value it was typed as: never may
// "--password= --tls" make "--tls" the password. Nothing after "--" is an
// option and stays as it is.
std::vector<std::string> SplitEmptyOptionValues(const std::vector<std::string>& args);

}  // namespace base
