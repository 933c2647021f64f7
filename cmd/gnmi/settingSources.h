#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/result.h"

namespace CLI {
class App;
}  // namespace CLI

namespace probe {

// Where a connection setting may come from, lowest precedence first: the
// built-in default, the configuration file (--config FILE, else
// ~/.config/gnmi/config.toml when it exists), the environment (GNMI_...), the
// command line. A file or variable may name a password or token file, never
// hold the secret itself. With neither file nor variables present, nothing
// changes: the command line alone decides, as it always did.

// Looks a variable up; none when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;
Environment ProcessEnvironment();

// The default configuration file: $HOME/.config/gnmi/config.toml.
std::optional<std::string> DefaultConfigFile(const Environment& env);

// Adds to the help text of each setting's option where else it may come from,
// and the rule above as a footer.
void DescribeSources(CLI::App& app);

// What the file and the environment say about the settings the command line
// (already parsed into app) did not give, as "--name=value" arguments to put
// in front of it. configFile: the file to read, none for no file; `required`
// when the operator named it. withEncoding: whether the subcommand asks for an
// encoding (others would refuse --encoding). Errors: one line naming the file
// key or variable, never a value.
base::Result<std::vector<std::string>> ArgumentsFromSources(const CLI::App& app, const Environment& env,
                                                            const std::optional<std::string>& configFile,
                                                            bool required, bool withEncoding);

}  // namespace probe
