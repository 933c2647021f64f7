#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/gnmi/connection.h"
#include "cmd/gnmi/inventory.h"
#include "platform/base/result.h"

namespace CLI {
class App;
}  // namespace CLI

namespace probe {

// Where a connection setting may come from, lowest precedence first: the
// built-in default, the configuration file (--config FILE, else
// ~/.config/gnmi/config.toml when it exists), the environment (GNMI_...), the
// command line. A target's own [targets.NAME] table (in the configuration file
// or --inventory FILE) stands above the environment and below the command
// line. A file or variable may name a password or token file, never hold the
// secret itself. With neither file nor variables present, the command line
// alone decides.

// Looks a variable up; none when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment ProcessEnvironment();

// The default configuration file: $HOME/.config/gnmi/config.toml.
std::optional<std::string> DefaultConfigFile(const Environment& env);

// Adds to the help text of each setting's option where else it may come from,
// and the rule above as a footer.
void DescribeSources(CLI::App& app);

// One setting found in a file or the environment.
struct SourcedSetting {
  std::string option;  // "--timeout"
  std::string value;   // "true"/"false" for a flag; a file's "~/" already made the home folder
  std::string label;   // what its errors begin with: "GNMI_TIMEOUT", "FILE:3: timeout"
  std::string source;  // for --debug: "environment GNMI_TIMEOUT", "file FILE:3"
};

// A [targets.NAME] table.
struct TargetTable {
  std::string name;
  std::string where;  // "FILE:LINE" of its header
  std::vector<SourcedSetting> settings;
};

struct Sources {
  std::vector<SourcedSetting> settings;  // the ones the command line did not give: the environment's over the file's
  std::vector<TargetTable> targets;      // the configuration file's, then the inventory's
  std::vector<SubscriptionTable> subscriptions;  // the inventory's
};

// What the files and the environment say. app: the command line, parsed.
// configFile: none for no file; `required` when the operator named it (else
// a missing file is no error). inventoryFile: --inventory, when given.
// withEncoding: whether the subcommand asks for an encoding (others would
// refuse --encoding). A file that group or others may write, or that another
// user owns (and for the default file, such a folder holding it), is refused
// unless insecureFileMode. Errors: one line naming the file and line, or the
// variable, never a value or a key that is not a setting's.
base::Result<Sources> ReadSources(const CLI::App& app, const Environment& env,
                                  const std::optional<std::string>& configFile, bool required,
                                  const std::optional<std::string>& inventoryFile, bool withEncoding,
                                  bool insecureFileMode);

// Applies a sourced setting to settings (a flag's "false" clears it).
void ApplySetting(ConnectionSettings& settings, const SourcedSetting& setting);

// Every setting's option name and its value in settings, in --help order; a
// password given on the command line shows as "***".
std::vector<std::pair<std::string, std::string>> DescribeSettings(const ConnectionSettings& settings);

}  // namespace probe
