#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmd/gnmi/connection.h"
#include "cmd/gnmi/settingSources.h"
#include "cmd/gnmi/subcommand.h"
#include "platform/base/result.h"

namespace probe {

// The parsed command line: the subcommand to run with its connection, or a
// text to print on standard output before exiting with status 0 (--help,
// --version).
struct Command {
  std::string name;  // the subcommand: "probe" when none was named
  Connection connection;
  std::unique_ptr<Subcommand> subcommand;
  std::optional<std::string> print;
};

// Parses argv (argv[0] first), with the configuration file and the
// environment below the command line (settingSources.h). An empty value given with "=" ("--username=")
// is an empty value, never the next argument. Errors (status 2) come back as
// one line fit for standard error, naming options but repeating no argument
// value, so a password typed in the wrong place is never shown.
base::Result<Command> ParseSettings(const std::vector<std::string>& args,
                                   const Environment& env = ProcessEnvironment());

}  // namespace probe
