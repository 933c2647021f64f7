#include "cmd/gnmi/settingSources.h"

#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <map>

#include "cmd/gnmi/tomlReader.h"
#include "platform/base/boundedFile.h"

namespace probe {

namespace {

// A configuration file names a few settings; an inventory may name many devices.
constexpr size_t kConfigFileLimit = 64 << 10;
constexpr size_t kInventoryFileLimit = 64 << 20;

enum class Kind { kText, kPath, kFlag, kDuration };

struct Source {
  std::string_view option;  // the command line's "--name"; the file's key is the name
  std::string_view variable;
  Kind kind;
  std::string ConnectionSettings::* text = nullptr;
  bool ConnectionSettings::* flag = nullptr;   // the flag, or whether the text was given
  bool perTarget = true;                       // may stand in a [targets.NAME] table
};
using S = ConnectionSettings;
const Source kSources[] = {
    {"--address", "GNMI_ADDRESS", Kind::kText, &S::address},
    {"--username", "GNMI_USERNAME", Kind::kText, &S::username},
    {"--password-file", "GNMI_PASSWORD_FILE", Kind::kPath, &S::passwordFile, &S::passwordFileGiven},
    {"--token-file", "GNMI_TOKEN_FILE", Kind::kPath, &S::tokenFile, &S::tokenFileGiven},
    {"--ca-file", "GNMI_CA_FILE", Kind::kPath, &S::caFile},
    {"--cert-file", "GNMI_CERT_FILE", Kind::kPath, &S::certFile},
    {"--key-file", "GNMI_KEY_FILE", Kind::kPath, &S::keyFile},
    {"--tls", "GNMI_TLS", Kind::kFlag, nullptr, &S::tls},
    {"--tls-server-name", "GNMI_TLS_SERVER_NAME", Kind::kText, &S::tlsServerName},
    {"--compression", "GNMI_COMPRESSION", Kind::kText, &S::compression, nullptr, false},
    {"--timeout", "GNMI_TIMEOUT", Kind::kDuration, &S::timeout, &S::timeoutGiven},
    {"--encoding", "GNMI_ENCODING", Kind::kText, &S::encoding, &S::encodingGiven},
};

// Secrets that neither a file nor a variable may hold, and where they belong.
struct Refused {
  std::string_view key;
  std::string_view variable;
  std::string_view instead;
};
constexpr Refused kRefused[] = {{"password", "GNMI_PASSWORD", "password-file"}, {"token", "GNMI_TOKEN", "token-file"}};

std::string keyOf(const Source& source) { return std::string(source.option.substr(2)); }

const Source* sourceOfKey(std::string key) {
  std::replace(key.begin(), key.end(), '_', '-');
  for (const Source& source : kSources) {
    if (keyOf(source) == key) return &source;
  }
  return nullptr;
}

// The option's own count, or that of --password where it excludes it: a
// password given on the command line in either form hides the file's and the
// environment's.
bool givenOnCommandLine(const CLI::App& app, const Source& source) {
  const CLI::Option* option = app.get_option_no_throw(std::string(source.option));
  if (option == nullptr) return false;
  if (option->count() > 0) return true;
  for (const CLI::Option* excluded : option->get_excludes()) {
    if (excluded->count() > 0 && excluded->get_name() == "--password") return true;
  }
  return false;
}

base::Result<std::string> flagValue(const std::string& label, const std::string& text) {
  static const std::map<std::string, bool, std::less<>> kValues = {
      {"true", true}, {"1", true}, {"yes", true}, {"on", true}, {"false", false}, {"0", false}, {"no", false},
      {"off", false}, {"", false}};
  auto found = kValues.find(text);
  if (found == kValues.end()) return base::InvalidArgumentError(label + ": must be true or false");
  return std::string(found->second ? "true" : "false");
}

// A file that others may change decides where the password goes: refused
// like a secret file others may read.
base::Error checkOwnership(const std::string& what, const std::string& path, bool directory) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};  // the read that follows names the cause
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return base::InvalidArgumentError(what + ": " + path + ": " + (directory ? "its folder " : "") +
                                      "may be written by group or others (mode " + mode +
                                      "; --insecure-file-mode accepts it)");
  }
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return base::InvalidArgumentError(what + ": " + path + ": " + (directory ? "its folder " : "") +
                                      "is owned by another user (--insecure-file-mode accepts it)");
  }
  return {};
}

struct FileContext {
  std::string option;  // "--config", "--inventory"
  std::string path;
  std::optional<std::string> home;
  bool withEncoding;
};

// One entry of a table as a setting, checked for its kind. Errors name the
// line and, for a setting's key, the key; never an unknown key or a value.
base::Result<std::optional<SourcedSetting>> entrySetting(const FileContext& file, const TomlEntry& entry,
                                                         bool inTarget) {
  const std::string where = file.path + ":" + std::to_string(entry.line);
  std::string key = entry.key;
  std::replace(key.begin(), key.end(), '_', '-');
  for (const Refused& refused : kRefused) {
    if (key == refused.key) {
      return base::InvalidArgumentError(file.option + ": " + where + ": the key " + std::string(refused.key) +
                                        " would hold the secret itself; name a file with " +
                                        std::string(refused.instead) + " instead");
    }
  }
  const Source* source = sourceOfKey(key);
  if (source == nullptr) return base::InvalidArgumentError(file.option + ": " + where + ": unknown key (see --help)");
  if (inTarget && !source->perTarget) {
    return base::InvalidArgumentError(file.option + ": " + where + ": " + key + ": the same for every target, "
                                      "outside [targets.NAME] tables");
  }
  const std::string label = file.option + ": " + where + ": " + key;
  if (entry.kind == TomlEntry::Kind::kStrings) return base::InvalidArgumentError(label + ": must be one value");
  SourcedSetting setting{std::string(source->option), entry.value, label, "file " + where};
  const bool boolean = entry.kind == TomlEntry::Kind::kBoolean;
  switch (source->kind) {
    case Kind::kFlag:
      if (!boolean) return base::InvalidArgumentError(label + ": must be true or false");
      break;
    case Kind::kDuration:
      if (boolean) return base::InvalidArgumentError(label + ": invalid duration (use e.g. 500ms, 10s)");
      break;
    case Kind::kPath:
      if (entry.kind != TomlEntry::Kind::kString) return base::InvalidArgumentError(label + ": must be a string");
      if (setting.value.starts_with("~/")) {
        if (!file.home) return base::InvalidArgumentError(label + ": ~/ needs HOME");
        setting.value = *file.home + setting.value.substr(1);
      }
      break;
    case Kind::kText:
      if (entry.kind != TomlEntry::Kind::kString) return base::InvalidArgumentError(label + ": must be a string");
      break;
  }
  if (source->option == "--encoding" && !file.withEncoding) return std::optional<SourcedSetting>();
  return std::optional(std::move(setting));
}

struct FileSettings {
  std::vector<SourcedSetting> top;
  std::vector<TargetTable> targets;
  std::vector<SubscriptionTable> subscriptions;  // an inventory's only
};

base::Result<FileSettings> readSettingsFile(const FileContext& file, size_t limit, bool insecureFileMode) {
  if (file.path.empty()) return base::InvalidArgumentError(file.option + ": no file named");
  if (!insecureFileMode) {
    if (base::Error err = checkOwnership(file.option, file.path, false); err) return err;
  }
  auto text = base::ReadBoundedFile(file.path, limit);
  if (!text.ok()) return base::InvalidArgumentError(file.option + ": " + text.error().message());
  auto tables = ReadToml(*text);
  if (!tables.ok()) return base::InvalidArgumentError(file.option + ": " + file.path + ":" + tables.error().message());
  FileSettings settings;
  for (const TomlTable& table : *tables) {
    const bool top = table.name.empty();
    const bool target = table.name.size() == 2 && table.name[0] == "targets";
    // An inventory also names what to stream from its targets.
    const bool inventory = file.option == "--inventory";
    if (inventory && table.name.size() == 2 && table.name[0] == "subscriptions") {
      settings.subscriptions.push_back({table.name[1], file.path + ":" + std::to_string(table.line), table.entries});
      continue;
    }
    if (!top && !target) {
      // A bare [targets] or [subscriptions] only holds their tables.
      if (table.name.size() == 1 && table.entries.empty() &&
          (table.name[0] == "targets" || (inventory && table.name[0] == "subscriptions"))) {
        continue;
      }
      const std::string supported = inventory ? "[targets.NAME] and [subscriptions.NAME] tables" : "[targets.NAME] tables";
      return base::InvalidArgumentError(file.option + ": " + file.path + ":" + std::to_string(table.line) + ": only " +
                                        supported + " are supported");
    }
    std::vector<SourcedSetting> found;
    for (const TomlEntry& entry : table.entries) {
      auto setting = entrySetting(file, entry, target);
      if (!setting.ok()) return setting.error();
      if (*setting) found.push_back(std::move(**setting));
    }
    if (top) {
      settings.top = std::move(found);
    } else {
      settings.targets.push_back(
          {table.name[1], file.path + ":" + std::to_string(table.line), std::move(found)});
    }
  }
  return settings;
}

}  // namespace

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> DefaultConfigFile(const Environment& env) {
  std::optional<std::string> home = env("HOME");
  if (!home || home->empty()) return std::nullopt;
  std::string path = *home + "/.config/gnmi/config.toml";
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return path;
}

void DescribeSources(CLI::App& app) {
  for (const Source& source : kSources) {
    CLI::Option* option = app.get_option_no_throw(std::string(source.option));
    if (option == nullptr) continue;
    option->description(option->get_description() + " [env " + std::string(source.variable) + ", config " +
                        keyOf(source) + "]");
  }
  app.footer(
      "\nSettings come, lowest precedence first, from the built-in defaults, the configuration\n"
      "file (--config FILE, else ~/.config/gnmi/config.toml when it exists; TOML, keys as\n"
      "in brackets above), the environment (the variables in brackets), then the command\n"
      "line. A file or variable names a password or token file; it never holds the secret\n"
      "itself (a password key or GNMI_PASSWORD is refused). A file that group or others may\n"
      "write, or another user owns, is refused. [targets.NAME] tables (in the configuration\n"
      "file or --inventory FILE) hold a device's own settings, above the environment and\n"
      "below the command line; --targets picks them. Other options: command line only.\n");
}

base::Result<Sources> ReadSources(const CLI::App& app, const Environment& env,
                                  const std::optional<std::string>& configFile, bool required,
                                  const std::optional<std::string>& inventoryFile, bool withEncoding,
                                  bool insecureFileMode) {
  for (const Refused& refused : kRefused) {
    if (env(std::string(refused.variable))) {
      return base::InvalidArgumentError(std::string(refused.variable) + ": the environment may name a file (GNMI_" +
                                        (refused.key == "password" ? "PASSWORD_FILE" : "TOKEN_FILE") +
                                        "), never hold the secret itself");
    }
  }
  const std::optional<std::string> home = env("HOME");
  Sources sources;
  FileSettings fromFile;
  if (configFile) {
    struct stat info {};
    if (required || ::stat(configFile->c_str(), &info) == 0) {
      if (!required && !insecureFileMode) {
        const std::string folder = configFile->substr(0, configFile->rfind('/'));
        if (base::Error err = checkOwnership("--config", folder, true); err) return err;
      }
      auto settings = readSettingsFile({"--config", *configFile, home, withEncoding}, kConfigFileLimit,
                                       insecureFileMode);
      if (!settings.ok()) return settings.error();
      fromFile = std::move(*settings);
    }
  }
  sources.targets = std::move(fromFile.targets);
  if (inventoryFile) {
    auto inventory = readSettingsFile({"--inventory", *inventoryFile, home, withEncoding}, kInventoryFileLimit,
                                      insecureFileMode);
    if (!inventory.ok()) return inventory.error();
    if (!inventory->top.empty()) {
      return base::InvalidArgumentError(inventory->top.front().label +
                                        ": outside [targets.NAME] tables, settings belong in the configuration file");
    }
    for (TargetTable& table : inventory->targets) sources.targets.push_back(std::move(table));
    sources.subscriptions = std::move(inventory->subscriptions);
  }
  // The command line stands above a target's own table too.
  for (TargetTable& table : sources.targets) {
    std::erase_if(table.settings, [&](const SourcedSetting& setting) {
      return givenOnCommandLine(app, *sourceOfKey(setting.option.substr(2)));
    });
  }
  for (const Source& source : kSources) {
    if (givenOnCommandLine(app, source)) continue;
    if (source.option == "--encoding" && !withEncoding) continue;
    const std::string variable(source.variable);
    if (std::optional<std::string> value = env(variable)) {
      std::string text = *value;
      if (source.kind == Kind::kFlag) {
        auto on = flagValue(variable, text);
        if (!on.ok()) return on.error();
        text = *on;
      }
      sources.settings.push_back({std::string(source.option), text, variable, "environment " + variable});
      continue;
    }
    auto found = std::find_if(fromFile.top.begin(), fromFile.top.end(),
                              [&](const SourcedSetting& setting) { return setting.option == source.option; });
    if (found != fromFile.top.end()) sources.settings.push_back(*found);
  }
  return sources;
}

void ApplySetting(ConnectionSettings& settings, const SourcedSetting& setting) {
  for (const Source& source : kSources) {
    if (source.option != setting.option) continue;
    if (source.kind == Kind::kFlag) {
      settings.*source.flag = setting.value == "true";
      return;
    }
    settings.*source.text = setting.value;
    if (source.flag != nullptr) settings.*source.flag = true;
    return;
  }
}

std::vector<std::pair<std::string, std::string>> DescribeSettings(const ConnectionSettings& settings) {
  std::vector<std::pair<std::string, std::string>> described;
  for (const Source& source : kSources) {
    if (source.kind == Kind::kFlag) {
      described.emplace_back(source.option, settings.*source.flag ? "true" : "false");
    } else {
      described.emplace_back(source.option, settings.*source.text);
    }
  }
  if (settings.passwordGiven) described.emplace_back("--password", "***");
  described.emplace_back("--skip-verify", settings.skipVerify ? "true" : "false");
  described.emplace_back("--proxy-from-env", settings.proxyFromEnv ? "true" : "false");
  return described;
}

}  // namespace probe
