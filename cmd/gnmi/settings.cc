#include "cmd/gnmi/settings.h"

#include <CLI/CLI.hpp>
#include <string_view>

namespace probe {

namespace {

constexpr const char* kVersion = "gnmi 0.1.0 (gNMI 0.7.0)";

constexpr const char* kDescription =
    "Probes one gNMI device: asks for the names of all its interfaces, decodes the\n"
    "answer into the device's OpenConfig data tree and reports the failures as log\n"
    "records on standard error. The subcommands query the device in other ways.";

base::Error usage(std::string text) { return base::Error::New(std::move(text), base::Code::kInvalidArgument); }

// CLI11 reads "--name=" as a name whose value is the next argument; split it
// so the value is the empty text it was typed as. Nothing after "--" is an option.
std::vector<std::string> splitEmptyValues(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (arg == "--") optionsEnded = true;
    if (!optionsEnded && arg.size() > 3 && arg.starts_with("--") && arg.find('=') == arg.size() - 1) {
      out.push_back(arg.substr(0, arg.size() - 1));
      out.emplace_back();
      continue;
    }
    out.push_back(arg);
  }
  return out;
}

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
    return usage(text + " (see --help)");
  }
  // Texts made of option names and counts only.
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr || dynamic_cast<const CLI::RequiresError*>(&e) != nullptr ||
      dynamic_cast<const CLI::RequiredError*>(&e) != nullptr || dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    return usage(std::string(e.what()) + " (see --help)");
  }
  std::string names;
  const std::string what = e.what();
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (name.starts_with("--") && what.find(name) != std::string::npos) names += (names.empty() ? "" : ", ") + name;
  }
  return usage((names.empty() ? std::string("the command line") : names) + ": invalid value (see --help)");
}

}  // namespace

base::Result<Command> ParseSettings(const std::vector<std::string>& args) {
  Command command;
  ConnectionOptions connection;

  CLI::App app(kDescription, args.empty() ? "gnmi" : args[0]);
  app.set_version_flag("--version", kVersion);
  app.fallthrough();  // the connection options may follow a subcommand's name
  app.require_subcommand(0, 1);
  connection.Add(app);

  struct Defined {
    const SubcommandEntry* entry;
    CLI::App* app;
    std::unique_ptr<Subcommand> subcommand;
  };
  std::vector<Defined> defined;
  for (const SubcommandEntry& entry : Subcommands()) {
    Defined one{&entry, app.add_subcommand(entry.name, entry.description), entry.make()};
    one.subcommand->AddOptions(*one.app);
    one.app->footer("\nThe connection options of gnmi --help apply as well.\n");
    defined.push_back(std::move(one));
  }

  std::vector<std::string> reversed = splitEmptyValues(args);
  std::reverse(reversed.begin(), reversed.end());
  if (!reversed.empty()) reversed.pop_back();  // the program name
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    const CLI::App* asked = &app;
    for (const Defined& one : defined) {
      if (one.app->parsed()) asked = one.app;
    }
    command.print = asked->help();
    return command;
  } catch (const CLI::CallForVersion&) {
    command.print = std::string(kVersion) + "\n";
    return command;
  } catch (const CLI::ParseError& e) {
    return usageError(e, app);
  }

  Defined* chosen = &defined.front();
  for (Defined& one : defined) {
    if (one.app->parsed()) chosen = &one;
  }
  auto resolved = connection.Resolve();
  if (!resolved.ok()) return resolved.error();
  command.connection = std::move(*resolved);
  if (base::Error err = chosen->subcommand->Check(command.connection); err) return err;
  command.name = chosen->entry->name;
  command.subcommand = std::move(chosen->subcommand);
  return command;
}

}  // namespace probe
