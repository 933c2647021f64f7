#include "cmd/gnmi/settings.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>

#include "cmd/gnmi/version.h"
#include "platform/base/commandLine.h"

namespace probe {

namespace {

constexpr const char* kDescription =
    "Probes one gNMI device: asks for the names of all its interfaces, decodes the\n"
    "answer into the device's OpenConfig data tree and reports the failures as log\n"
    "records on standard error. The subcommands query the device in other ways.";

// The name of an unexpected argument as far as it can be shown: an option's
// name without its value; anything else could be a misplaced secret.
std::string describeExtra(const std::string& extra) {
  if (extra.starts_with("--") && extra.size() > 2) return "unknown option " + extra.substr(0, extra.find('='));
  return "unexpected argument";
}

void collectExtras(const CLI::App& app, std::vector<std::string>& extras) {
  for (const std::string& extra : app.remaining()) extras.push_back(extra);
  for (const CLI::App* sub : app.get_subcommands()) collectExtras(*sub, extras);
}

// CLI11's texts repeat the values they could not use ("The following
// argument was not expected: S3cret"); these name the options only.
base::Error usageError(const CLI::ParseError& e, const CLI::App& app) {
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    std::vector<std::string> extras;
    collectExtras(app, extras);
    std::string text = extras.empty() ? "unexpected argument" : describeExtra(extras.front());
    return base::InvalidArgumentError(text + " (see --help)");
  }
  // Texts made of option names and counts only.
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr || dynamic_cast<const CLI::RequiresError*>(&e) != nullptr ||
      dynamic_cast<const CLI::RequiredError*>(&e) != nullptr || dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    return base::InvalidArgumentError(std::string(e.what()) + " (see --help)");
  }
  std::string names;
  const std::string what = e.what();
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (name.starts_with("--") && what.find(name) != std::string::npos) names += (names.empty() ? "" : ", ") + name;
  }
  return base::InvalidArgumentError((names.empty() ? std::string("the command line") : names) +
                                    ": invalid value (see --help)");
}

// One parse of a command line: the command, its options and the subcommands'.
class Parser {
 public:
  explicit Parser(const std::string& program) : app_(kDescription, program) {
    app_.set_version_flag("--version", VersionText());
    app_.fallthrough();  // the connection options may follow a subcommand's name
    app_.require_subcommand(0, 1);
    connection_.Add(app_);
    configOption_ = app_.add_option("--config", configFile_,
                                    "TOML file of connection settings (default: ~/.config/gnmi/config.toml "
                                    "when it exists)");
    for (const SubcommandEntry& entry : Subcommands()) {
      Defined one{&entry, app_.add_subcommand(entry.name, entry.description), entry.make()};
      one.subcommand->AddOptions(*one.app);
      if (!entry.offline) one.app->footer(one.app->get_footer() + "\nThe connection options of gnmi --help apply as well.\n");
      defined_.push_back(std::move(one));
    }
    // After the subcommands, which would inherit its footer: theirs do not
    // list the options it speaks of.
    DescribeSources(app_);
  }

  // Parses args; a command when parsing ends it (help, version, a usage error).
  std::optional<base::Result<Command>> Parse(const std::vector<std::string>& args) {
    std::vector<std::string> reversed = base::SplitEmptyOptionValues(args);
    std::reverse(reversed.begin(), reversed.end());
    if (!reversed.empty()) reversed.pop_back();  // the program name
    Command command;
    try {
      app_.parse(reversed);
    } catch (const CLI::CallForHelp&) {
      command.print = chosen().app->parsed() ? chosen().app->help() : app_.help();
      return command;
    } catch (const CLI::CallForVersion&) {
      command.print = VersionText();
      return command;
    } catch (const CLI::ParseError& e) {
      return usageError(e, app_);
    }
    return std::nullopt;
  }

  // After Parse: the connection and the subcommand, checked.
  base::Result<Command> Finish() {
    Defined& one = chosen();
    auto resolved = one.entry->offline ? base::Result<Connection>(Connection{}) : connection_.Resolve();
    if (!resolved.ok()) return resolved.error();
    Command command;
    command.connection = std::move(*resolved);
    if (base::Error err = one.subcommand->Check(command.connection); err) return err;
    command.name = one.entry->name;
    command.subcommand = std::move(one.subcommand);
    return command;
  }

  const CLI::App& app() const { return app_; }
  const SubcommandEntry& chosenEntry() { return *chosen().entry; }
  // The configuration file the command line named, if it did.
  std::optional<std::string> configFile() const {
    return configOption_->count() > 0 ? std::optional(configFile_) : std::nullopt;
  }

 private:
  struct Defined {
    const SubcommandEntry* entry;
    CLI::App* app;
    std::unique_ptr<Subcommand> subcommand;
  };

  // The subcommand named on the command line; the probe when none was.
  Defined& chosen() {
    for (Defined& one : defined_) {
      if (one.app->parsed()) return one;
    }
    return defined_.front();
  }

  CLI::App app_;
  ConnectionOptions connection_;
  std::string configFile_;
  CLI::Option* configOption_ = nullptr;
  std::vector<Defined> defined_;
};

}  // namespace

base::Result<Command> ParseSettings(const std::vector<std::string>& args, const Environment& env) {
  const std::string program = args.empty() ? "gnmi" : args[0];
  // First the command line alone: what it gives, the file and the
  // environment may not change.
  Parser commandLine(program);
  if (auto ended = commandLine.Parse(args)) return std::move(*ended);
  std::optional<std::string> configFile = commandLine.configFile();
  const bool named = configFile.has_value();
  if (!named) configFile = DefaultConfigFile(env);
  auto fromSources = ArgumentsFromSources(commandLine.app(), env, configFile, named,
                                          commandLine.chosenEntry().asksEncoding);
  if (!fromSources.ok()) return fromSources.error();
  if (fromSources->empty()) return commandLine.Finish();

  std::vector<std::string> combined = {program};
  combined.insert(combined.end(), fromSources->begin(), fromSources->end());
  combined.insert(combined.end(), args.begin() + (args.empty() ? 0 : 1), args.end());
  Parser merged(program);
  if (auto ended = merged.Parse(combined)) return std::move(*ended);
  return merged.Finish();
}

}  // namespace probe
