#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cmd/gnmi/connection.h"
#include "cmd/gnmi/tomlReader.h"

namespace probe {

// How many devices a run has in flight at once unless --parallel says otherwise.
inline constexpr size_t kDefaultParallel = 64;

// One device of a run: the name its output lines and summary show, and its
// own connection settings, resolved like a single device's (secrets read,
// files staged, its own deadline).
struct Target {
  std::string name;  // the NAME of its [targets.NAME] table, or the address given with --address
  Connection connection;
};

// A [subscriptions.NAME] table of an --inventory file as written: the
// subcommand that streams from the fleet reads its keys.
struct SubscriptionTable {
  std::string name;
  std::string where;  // "FILE:LINE" of its header
  std::vector<TomlEntry> entries;
};

// The devices a run reaches, in the order they were given: the --address
// options, or the tables --targets picks from the configuration file and
// --inventory FILE. A run without either has one target, named by its
// address, whose connection is Command::connection.
struct Inventory {
  std::vector<Target> targets;  // never empty once the command line is read
  size_t parallel = kDefaultParallel;  // --parallel: at most this many devices at once, at least 1
  std::vector<SubscriptionTable> subscriptions;  // the --inventory file's, in its order
};

}  // namespace probe
