#include "cmd/gnmi/settingSources.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string_view>

#include "platform/base/boundedFile.h"

namespace probe {

namespace {

// A configuration file names a few settings; anything larger is not one.
constexpr size_t kConfigFileLimit = 64 << 10;

struct Source {
  std::string_view option;  // the command line's "--name"; the file's key is the name
  std::string_view variable;
  bool flag = false;
};
constexpr Source kSources[] = {
    {"--address", "GNMI_ADDRESS"},         {"--username", "GNMI_USERNAME"},
    {"--password-file", "GNMI_PASSWORD_FILE"}, {"--token-file", "GNMI_TOKEN_FILE"},
    {"--ca-file", "GNMI_CA_FILE"},         {"--cert-file", "GNMI_CERT_FILE"},
    {"--key-file", "GNMI_KEY_FILE"},       {"--tls", "GNMI_TLS", true},
    {"--compression", "GNMI_COMPRESSION"}, {"--timeout", "GNMI_TIMEOUT"},
    {"--encoding", "GNMI_ENCODING"},
};

// Secrets that neither a file nor a variable may hold, and where they belong.
struct Refused {
  std::string_view key;
  std::string_view variable;
  std::string_view instead;
};
constexpr Refused kRefused[] = {{"password", "GNMI_PASSWORD", "password-file"}, {"token", "GNMI_TOKEN", "token-file"}};

std::string keyOf(const Source& source) { return std::string(source.option.substr(2)); }

// The option's own count, or that of the one it excludes: a password given on
// the command line in either form hides the file's and the environment's.
bool givenOnCommandLine(const CLI::App& app, const Source& source) {
  const CLI::Option* option = app.get_option_no_throw(std::string(source.option));
  if (option == nullptr) return false;
  if (option->count() > 0) return true;
  for (const CLI::Option* excluded : option->get_excludes()) {
    if (excluded->count() > 0) return true;
  }
  return false;
}

base::Result<bool> flagValue(const std::string& where, const std::string& text) {
  static const std::map<std::string, bool, std::less<>> kValues = {
      {"true", true}, {"1", true}, {"yes", true}, {"on", true}, {"false", false}, {"0", false}, {"no", false},
      {"off", false}, {"", false}};
  auto found = kValues.find(text);
  if (found == kValues.end()) return base::InvalidArgumentError(where + ": must be true or false");
  return found->second;
}

// The file's settings by key. Keys with '_' mean the same as with '-'.
base::Result<std::map<std::string, std::string>> readConfig(const std::string& path) {
  if (path.empty()) return base::InvalidArgumentError("--config: no file named");
  auto text = base::ReadBoundedFile(path, kConfigFileLimit);
  if (!text.ok()) return base::InvalidArgumentError("--config: " + text.error().message());
  std::istringstream in(*text);
  std::vector<CLI::ConfigItem> items;
  try {
    items = CLI::ConfigTOML().from_config(in);
  } catch (const CLI::Error&) {
    return base::InvalidArgumentError("--config: " + path + " is not a TOML file of settings");
  }
  std::map<std::string, std::string> settings;
  for (const CLI::ConfigItem& item : items) {
    if (item.name == "++" || item.name == "--") continue;  // section markers
    if (!item.parents.empty()) return base::InvalidArgumentError("--config: " + path + ": sections are not supported");
    std::string key = item.name;
    std::replace(key.begin(), key.end(), '_', '-');
    for (const Refused& refused : kRefused) {
      if (key == refused.key) {
        return base::InvalidArgumentError("--config: " + path + ": the key " + std::string(refused.key) +
                                          " would hold the secret itself; name a file with " +
                                          std::string(refused.instead) + " instead");
      }
    }
    bool known = false;
    for (const Source& source : kSources) known = known || keyOf(source) == key;
    if (!known) return base::InvalidArgumentError("--config: " + path + ": unknown key " + key + " (see --help)");
    if (item.inputs.size() > 1)
      return base::InvalidArgumentError("--config: " + path + ": " + key + " takes one value");
    const std::string value = item.inputs.empty() ? "" : item.inputs.front();
    // The reader keeps a string it could not close as text starting with its quote.
    if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
      return base::InvalidArgumentError("--config: " + path + ": " + key + ": a string without its closing quote");
    }
    settings[key] = value;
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
      "itself (a password key or GNMI_PASSWORD is refused). Other options: command line only.\n");
}

base::Result<std::vector<std::string>> ArgumentsFromSources(const CLI::App& app, const Environment& env,
                                                            const std::optional<std::string>& configFile,
                                                            bool required, bool withEncoding) {
  for (const Refused& refused : kRefused) {
    if (env(std::string(refused.variable))) {
      return base::InvalidArgumentError(std::string(refused.variable) + ": the environment may name a file (GNMI_" +
                                        (refused.key == "password" ? "PASSWORD_FILE" : "TOKEN_FILE") +
                                        "), never hold the secret itself");
    }
  }
  std::map<std::string, std::string> fromFile;
  if (configFile) {
    struct stat info {};
    if (required || ::stat(configFile->c_str(), &info) == 0) {
      auto settings = readConfig(*configFile);
      if (!settings.ok()) return settings.error();
      fromFile = std::move(*settings);
    }
  }
  std::vector<std::string> arguments;
  for (const Source& source : kSources) {
    if (givenOnCommandLine(app, source)) continue;
    if (source.option == "--encoding" && !withEncoding) continue;
    std::optional<std::string> value = env(std::string(source.variable));
    std::string where = std::string(source.variable);
    if (!value) {
      auto found = fromFile.find(keyOf(source));
      if (found == fromFile.end()) continue;
      value = found->second;
      where = "--config: " + *configFile + ": " + keyOf(source);
    }
    if (source.flag) {
      auto on = flagValue(where, *value);
      if (!on.ok()) return on.error();
      if (*on) arguments.emplace_back(source.option);
      continue;
    }
    arguments.push_back(std::string(source.option) + "=" + *value);
  }
  return arguments;
}

}  // namespace probe
