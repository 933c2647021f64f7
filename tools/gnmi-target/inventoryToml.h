#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"
#include "tools/gnmi-target/fleet.h"

namespace gnmitarget {

// What a client needs besides an address to reach every device of a fleet.
struct InventoryCredentials {
  std::string username;      // empty: none demanded
  std::string passwordFile;  // paths as given; written absolute
  std::string tokenFile;
};

// The TOML inventory of a fleet that gnmi reads with --inventory: one
// [targets.NAME] table a member, in the fleet's order, with its address
// and the credentials' keys (username, password-file, token-file);
// a silent member's table is preceded by a comment saying so.
// InvalidArgument for a value TOML cannot hold as written here (a control
// character or invalid UTF-8).
base::Result<std::string> InventoryToml(const std::vector<FleetMember>& members,
                                        const InventoryCredentials& credentials);

}  // namespace gnmitarget
