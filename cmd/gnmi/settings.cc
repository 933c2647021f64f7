#include "cmd/gnmi/settings.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "cmd/gnmi/version.h"
#include "platform/base/commandLine.h"
#include "platform/base/named.h"
#include "platform/base/quote.h"

namespace probe {

namespace {

constexpr const char* kDescription =
    "Probes one gNMI device: asks for the names of all its interfaces, decodes the\n"
    "answer into the device's OpenConfig data tree and reports the failures as log\n"
    "records on standard error. The subcommands query the device in other ways.";

constexpr const char* kConnectionGroup = "Connection options (also before the subcommand's name)";

// Shorter names people type for the longer subcommands.
constexpr base::Named<std::string_view> kAliases[] = {{"capabilities", "cap"}, {"subscribe", "sub"}};

// Words that may stand where a subcommand's name does.
constexpr std::string_view kHelpWord = "help";
constexpr std::string_view kVersionWord = "version";

bool isCommandWord(std::string_view word) {
  if (word == kHelpWord || word == kVersionWord) return true;
  for (const SubcommandEntry& entry : Subcommands()) {
    if (word == entry.name) return true;
  }
  for (const auto& [name, alias] : kAliases) {
    if (word == alias) return true;
  }
  return false;
}

// The name of an unexpected argument as far as it can be shown: an option's
// name without its value, a word of the command's own; anything else could
// be a misplaced secret.
std::string describeExtra(const std::string& extra) {
  if (extra.starts_with("--") && extra.size() > 2) return "unknown option " + extra.substr(0, extra.find('='));
  if (isCommandWord(extra)) return "unexpected argument \"" + extra + "\" (one subcommand, named first)";
  return "unexpected argument";
}

void collectExtras(const CLI::App& app, std::vector<std::string>& extras) {
  for (const std::string& extra : app.remaining()) extras.push_back(extra);
  for (const CLI::App* sub : app.get_subcommands()) collectExtras(*sub, extras);
}

// The option whose value CLI11 could not use, of app or of a subcommand:
// the longest long name its text holds (--nats-stream, not --nats).
const CLI::Option* failedOption(const CLI::App& app, const std::string& what) {
  const CLI::Option* failed = nullptr;
  auto consider = [&](const CLI::App& one) {
    for (const CLI::Option* option : one.get_options()) {
      const std::string& name = option->get_name();
      if (name.starts_with("--") && what.find(name) != std::string::npos &&
          (failed == nullptr || name.size() > failed->get_name().size())) {
        failed = option;
      }
    }
  };
  consider(app);
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) consider(*sub);
  return failed;
}

// CLI11's texts repeat arguments they could not place ("The following
// argument was not expected: S3cret"); these name the options only, and
// show a value only where it was given to an option that could not use it.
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
  const CLI::Option* option = failedOption(app, e.what());
  if (option == nullptr) return base::InvalidArgumentError("the command line: invalid value (see --help)");
  std::string values;
  for (const std::string& value : option->results()) values += (values.empty() ? " " : ", ") + base::Quote(value);
  return base::InvalidArgumentError(option->get_name() + ": invalid value" + values + " (see --help)");
}

// The option named by an argument ("--format=json", "-e"), if app or one of
// its subcommands has it; topLevel tells whether it is app's.
const CLI::Option* findOption(const CLI::App& app, const std::string& arg, bool& topLevel) {
  const std::string name = arg.substr(0, arg.find('='));
  if (const CLI::Option* option = app.get_option_no_throw(name)) {
    topLevel = true;
    return option;
  }
  topLevel = false;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    if (const CLI::Option* option = sub->get_option_no_throw(name)) return option;
  }
  return nullptr;
}

// Whether the argument after arg is its option's value: not for a flag,
// "--name=value" or "-evalue".
bool takesNextValue(const CLI::Option& option, const std::string& arg) {
  if (option.get_expected_max() == 0 || arg.find('=') != std::string::npos) return false;
  return arg.starts_with("--") || arg.size() == 2;
}

// The command line with a subcommand's options that stand before its name
// moved behind it, so "gnmi --format json get" reads as "gnmi get --format
// json"; and the word at the subcommand's place with the one after it.
struct Arranged {
  std::vector<std::string> args;
  std::string word;  // "" when there is none
  std::string next;  // the argument after it, "" when there is none
  bool unknownBefore = false;  // an option before the word that app and its subcommands lack
};

Arranged arrange(const CLI::App& app, const std::vector<std::string>& args) {
  std::vector<std::string> front, moved;
  size_t i = args.empty() ? 0 : 1;
  if (!args.empty()) front.push_back(args[0]);
  std::string word;
  bool unknownBefore = false;
  for (; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (!arg.starts_with("-") || arg == "-") {
      word = arg;
      break;
    }
    bool topLevel = false;
    const CLI::Option* option = findOption(app, arg, topLevel);
    if (option == nullptr) unknownBefore = true;
    const bool withValue = option != nullptr && takesNextValue(*option, arg) && i + 1 < args.size();
    std::vector<std::string>& into = option != nullptr && !topLevel ? moved : front;
    into.push_back(arg);
    if (withValue) into.push_back(args[++i]);
  }
  const std::string next = !word.empty() && i + 1 < args.size() ? args[i + 1] : "";
  if (word.empty() || moved.empty()) return {args, word, next, unknownBefore};
  front.push_back(args[i]);
  front.insert(front.end(), moved.begin(), moved.end());
  front.insert(front.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
  return {front, word, next, unknownBefore};
}

std::vector<std::string> splitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    names.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return names;
    start = comma + 1;
  }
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
    inventoryOption_ = app_.add_option("--inventory", inventoryFile_,
                                       "TOML file of [targets.NAME] tables, one a device (all of them unless "
                                       "--targets picks)");
    targetsOption_ = app_.add_option("--targets", targets_,
                                     "the [targets.NAME] tables to reach: NAME,NAME... or all");
    app_.get_option("--address")->excludes(targetsOption_);
    app_.add_option("--parallel", parallel_, "devices in flight at once")
        ->capture_default_str()
        ->check(CLI::Range(size_t{1}, size_t{1} << 20));
    app_.add_flag("--debug", debug_,
                  "write the effective settings with their sources, and every request and response, to "
                  "standard error (secrets as ***)");
    for (CLI::Option* option : app_.get_options()) {
      if (option->get_name() != "--help" && option->get_name() != "--version") option->group(kConnectionGroup);
    }
    for (const SubcommandEntry& entry : Subcommands()) {
      Defined one{&entry, app_.add_subcommand(entry.name, entry.description), entry.make()};
      if (const auto alias = base::FindNamed(kAliases, entry.name)) one.app->alias(std::string(*alias));
      defined_.push_back(std::move(one));
    }
    DescribeSources(app_);
  }

  // Parses args; a command when parsing ends it (help, version, a usage error).
  std::optional<base::Result<Command>> Parse(const std::vector<std::string>& given) {
    const std::vector<std::string> split = base::SplitEmptyOptionValues(given);
    Arranged arranged = arrange(app_, split);
    if (arranged.unknownBefore) {
      // Perhaps a subcommand's option before its name: every one's is needed to tell.
      for (Defined& one : defined_) addOptions(one);
      arranged = arrange(app_, split);
    } else {
      addOptions(defined_.front());  // the probe runs when no subcommand is named
      for (Defined& one : defined_) {
        if (one.app->check_name(arranged.word) || (arranged.word == kHelpWord && one.app->check_name(arranged.next))) {
          addOptions(one);
        }
      }
    }
    auto& [args, word, topic, unknownBefore] = arranged;
    Command command;
    if (word == kVersionWord) {
      command.print = VersionText();
      return command;
    }
    if (word == kHelpWord) {
      for (Defined& one : defined_) {
        if (!topic.empty() && (one.app->check_name(topic))) {
          command.print = subcommandHelp(*one.app);
          return command;
        }
      }
      if (!topic.empty()) return base::InvalidArgumentError(describeExtra(topic) + " (see --help)");
      command.print = app_.help();
      return command;
    }
    std::reverse(args.begin(), args.end());
    if (!args.empty()) args.pop_back();  // the program name
    try {
      app_.parse(args);
    } catch (const CLI::CallForHelp&) {
      command.print = chosen().app->parsed() ? subcommandHelp(*chosen().app) : app_.help();
      return command;
    } catch (const CLI::CallForVersion&) {
      command.print = VersionText();
      return command;
    } catch (const CLI::ParseError& e) {
      return usageError(e, app_);
    }
    return std::nullopt;
  }

  // After Parse: the targets with their settings from every source, checked,
  // and the subcommand.
  base::Result<Command> Finish(const Environment& env) {
    if (chosen().entry->offline) {
      // It reads no device: no connection setting is read or checked.
      Command command;
      command.inventory.targets.push_back({"", Connection{}});
      command.connection = command.inventory.targets.front().connection;
      return finished(std::move(command));
    }
    std::optional<std::string> configFile = configOption_->count() > 0 ? std::optional(configFile_) : std::nullopt;
    const bool named = configFile.has_value();
    if (!named) configFile = DefaultConfigFile(env);
    std::optional<std::string> inventoryFile =
        inventoryOption_->count() > 0 ? std::optional(inventoryFile_) : std::nullopt;
    ConnectionSettings base = connection_.Given();
    auto sources = ReadSources(app_, env, configFile, named, inventoryFile, chosen().entry->asksEncoding,
                               base.insecureFileMode);
    if (!sources.ok()) return sources.error();

    std::map<std::string, SourcedSetting> baseOrigins;
    for (const SourcedSetting& setting : sources->settings) {
      ApplySetting(base, setting);
      baseOrigins[setting.option] = setting;
    }
    auto chosenTables = pickTables(*sources, inventoryFile.has_value());
    if (!chosenTables.ok()) return chosenTables.error();

    const std::vector<std::string>& addresses = connection_.Addresses();
    const bool several = !chosenTables->empty() || addresses.size() > 1;
    Command command;
    command.debug = debug_;
    command.inventory.parallel = parallel_;
    command.inventory.subscriptions = std::move(sources->subscriptions);
    auto add = [&](std::string name, ConnectionSettings settings,
                   const std::map<std::string, SourcedSetting>& origins) -> base::Error {
      auto label = [&origins](std::string_view option) {
        auto found = origins.find(std::string(option));
        return found == origins.end() ? std::string(option) : found->second.label;
      };
      auto resolved = connection_.Resolve(settings, label);
      if (!resolved.ok()) {
        if (!several) return resolved.error();
        return base::InvalidArgumentError("target " + base::Quote(name) + ": " + resolved.error().message());
      }
      if (debug_) describe(command.debugSettings, several ? name : "", settings, origins);
      command.inventory.targets.push_back({std::move(name), std::move(*resolved)});
      return {};
    };
    command.inventory.targets.reserve(std::max(chosenTables->size(), addresses.size()));
    if (!chosenTables->empty()) {
      for (const TargetTable* table : *chosenTables) {
        ConnectionSettings settings = base;
        std::map<std::string, SourcedSetting> origins = baseOrigins;
        for (const SourcedSetting& setting : table->settings) {
          ApplySetting(settings, setting);
          origins[setting.option] = setting;
        }
        if (base::Error err = add(table->name, std::move(settings), origins); err) return err;
      }
    } else if (addresses.size() > 1) {
      for (const std::string& address : addresses) {
        ConnectionSettings settings = base;
        settings.address = address;
        if (base::Error err = add(address, std::move(settings), baseOrigins); err) return err;
      }
    } else {
      if (base::Error err = add(base.address, base, baseOrigins); err) return err;
    }
    for (const Target& target : command.inventory.targets) {
      if (target.connection.skipVerify) {
        command.warnings.push_back("--skip-verify: the certificate of " + base::Quote(target.name) +
                                   " is not checked; anyone on the path can read and change the calls");
        break;
      }
    }
    command.connection = command.inventory.targets.front().connection;
    return finished(std::move(command));
  }

  // The command with its subcommand, checked.
  base::Result<Command> finished(Command command) {
    Defined& one = chosen();
    if (base::Error err = one.subcommand->Check(command.connection); err) return err;
    command.name = one.entry->name;
    command.subcommand = std::move(one.subcommand);
    return command;
  }

 private:
  struct Defined {
    const SubcommandEntry* entry;
    CLI::App* app;
    std::unique_ptr<Subcommand> subcommand;
    bool withOptions = false;
  };

  // A subcommand's options are defined only for a command line that may use
  // them: building every subcommand's table is a good part of a start.
  static void addOptions(Defined& one) {
    if (one.withOptions) return;
    one.subcommand->AddOptions(*one.app);
    one.withOptions = true;
  }

  // The subcommand named on the command line; the probe when none was.
  Defined& chosen() {
    for (Defined& one : defined_) {
      if (one.app->parsed()) return one;
    }
    return defined_.front();
  }

  // A subcommand's own help, then the connection options it takes as well.
  std::string subcommandHelp(const CLI::App& sub) const {
    auto formatter = std::dynamic_pointer_cast<CLI::Formatter>(app_.get_formatter());
    std::string help = sub.help();
    if (formatter) {
      help += formatter->make_group(kConnectionGroup, false, app_.get_options([](const CLI::Option* option) {
        return option->get_group() == kConnectionGroup;
      }));
    }
    return help;
  }

  // The tables --targets names (all of them for "all"), or every table of
  // an --inventory file when --targets is not given.
  base::Result<std::vector<const TargetTable*>> pickTables(const Sources& sources, bool inventoryGiven) const {
    std::map<std::string, const TargetTable*> byName;
    for (const TargetTable& table : sources.targets) {
      auto [first, added] = byName.emplace(table.name, &table);
      if (!added) {
        return base::InvalidArgumentError(table.where + ": target " + base::Quote(table.name) +
                                          " is already in " + first->second->where);
      }
    }
    std::vector<const TargetTable*> picked;
    const bool all = targetsOption_->count() > 0 ? targets_ == "all" : inventoryGiven;
    if (all) {
      for (const TargetTable& table : sources.targets) picked.push_back(&table);
      if (picked.empty()) return base::InvalidArgumentError("--targets: the inventory holds no [targets.NAME] table");
      return picked;
    }
    if (targetsOption_->count() == 0) return picked;
    std::set<std::string> seen;
    for (const std::string& name : splitNames(targets_)) {
      auto found = byName.find(name);
      if (found == byName.end()) {
        return base::InvalidArgumentError("--targets: no target named " + base::Quote(name) + " in the inventory");
      }
      if (seen.insert(name).second) picked.push_back(found->second);
    }
    return picked;
  }

  // The effective settings of one target with the source of each, for
  // --debug; name is empty for the one target of a run.
  void describe(std::string& out, const std::string& name, const ConnectionSettings& settings,
                const std::map<std::string, SourcedSetting>& origins) const {
    for (const auto& [option, value] : DescribeSettings(settings)) {
      std::string source = "default";
      if (auto found = origins.find(option); found != origins.end()) {
        source = found->second.source;
      } else if (const CLI::Option* typed = app_.get_option_no_throw(option); typed && typed->count() > 0) {
        source = "command line";
      }
      out += "gnmi: debug: setting " + (name.empty() ? std::string() : "[" + name + "] ") + option.substr(2) +
             " = " + base::Quote(value) + " (" + source + ")\n";
    }
  }

  CLI::App app_;
  ConnectionOptions connection_;
  std::string configFile_, inventoryFile_, targets_;
  size_t parallel_ = kDefaultParallel;
  bool debug_ = false;
  CLI::Option* configOption_ = nullptr;
  CLI::Option* inventoryOption_ = nullptr;
  CLI::Option* targetsOption_ = nullptr;
  std::vector<Defined> defined_;
};

}  // namespace

base::Result<Command> ParseSettings(const std::vector<std::string>& args, const Environment& env) {
  Parser parser(args.empty() ? "gnmi" : args[0]);
  if (auto ended = parser.Parse(args)) return std::move(*ended);
  return parser.Finish(env);
}

}  // namespace probe
