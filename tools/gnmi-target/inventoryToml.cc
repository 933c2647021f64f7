#include "tools/gnmi-target/inventoryToml.h"

#include <filesystem>

#include "platform/base/utf8.h"

namespace gnmitarget {

namespace {

// A TOML basic string. Only the quote and the backslash are escaped; what
// would need more is refused, and no name or path a fleet is given needs it.
base::Result<std::string> tomlString(std::string_view key, std::string_view text) {
  std::string quoted = "\"";
  for (std::string_view rest = text; !rest.empty();) {
    base::Rune rune = base::DecodeRune(rest);
    if (!rune.valid || rune.value < 0x20 || rune.value == 0x7f)
      return base::InvalidArgumentError("the inventory's " + std::string(key) +
                                        " holds a control character or invalid UTF-8");
    if (rune.value == '"' || rune.value == '\\') quoted += '\\';
    quoted.append(rest.substr(0, rune.length));
    rest.remove_prefix(rune.length);
  }
  return quoted + "\"";
}

}  // namespace

base::Result<std::string> InventoryToml(const std::vector<FleetMember>& members,
                                        const InventoryCredentials& credentials) {
  // The keys every table repeats, since an inventory file holds nothing outside its tables.
  std::string shared;
  const std::pair<std::string_view, std::string> texts[] = {
      {"username", credentials.username},
      {"password-file", credentials.passwordFile.empty() ? "" : std::filesystem::absolute(credentials.passwordFile)},
      {"token-file", credentials.tokenFile.empty() ? "" : std::filesystem::absolute(credentials.tokenFile)},
  };
  for (const auto& [key, value] : texts) {
    if (value.empty()) continue;
    auto quoted = tomlString(key, value);
    if (!quoted.ok()) return quoted.error();
    shared.append(key).append(" = ").append(*quoted).append("\n");
  }

  std::string toml = "# The devices of one gnmi-target fleet, for gnmi --inventory.\n";
  for (const FleetMember& member : members) {
    toml += "\n";
    if (member.silent) toml += "# silent: accepts connections and never answers\n";
    auto address = tomlString("address", member.address);
    if (!address.ok()) return address.error();
    toml += "[targets." + member.name + "]\naddress = " + *address + "\n" + shared;
  }
  return toml;
}

}  // namespace gnmitarget
