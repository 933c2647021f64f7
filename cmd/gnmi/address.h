#pragma once

#include <string>

#include "platform/base/error.h"

namespace probe {

// Checks a device address before anything is dialled: HOST:PORT,
// [IPv6]:PORT or tcp://HOST:PORT with a decimal port 1-65535, or
// unix:///PATH (unix:PATH) for a local socket; a comma (a list of
// addresses) never. Error texts name the option and do not repeat the address.
base::Error CheckAddress(const std::string& option, const std::string& address);

}  // namespace probe
