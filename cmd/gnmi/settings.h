#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/gnmi/connection.h"
#include "cmd/gnmi/inventory.h"
#include "cmd/gnmi/settingSources.h"
#include "cmd/gnmi/subcommand.h"
#include "platform/base/result.h"

namespace probe {

// The parsed command line: the subcommand to run with its targets, or a
// text to print on standard output before exiting with status 0 (--help,
// --version, gnmi help, gnmi version).
struct Command {
  std::string name;  // the subcommand: "probe" when none was named
  Connection connection;  // the first target's
  Inventory inventory;
  std::unique_ptr<Subcommand> subcommand;
  std::optional<std::string> print;
  bool debug = false;           // --debug
  std::string debugSettings;    // with --debug: the effective settings and their sources, lines for standard error
  std::vector<std::string> warnings;  // lines for standard error before the run (--skip-verify)
};

// Parses argv (argv[0] first), with the configuration file and the
// environment below the command line (settingSources.h). An empty value given with "=" ("--username=")
// is an empty value, never the next argument. An option of a subcommand may
// stand before the subcommand's name. Errors (status 2) come back as one line
// fit for standard error, naming options and sources but repeating no
// argument value, so a password typed in the wrong place is never shown.
base::Result<Command> ParseSettings(const std::vector<std::string>& args,
                                   const Environment& env = ProcessEnvironment());

}  // namespace probe
