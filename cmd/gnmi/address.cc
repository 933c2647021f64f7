#include "cmd/gnmi/address.h"

#include <string_view>

namespace probe {

base::Error CheckAddress(const std::string& option, const std::string& address) {
  auto invalid = [&](const char* why) {
    return base::Error::New(option + ": " + why + " (HOST:PORT, [IPv6]:PORT or unix:///PATH)",
                            base::Code::kInvalidArgument);
  };
  std::string_view text = address;
  if (text.starts_with("unix:")) {
    return text.size() > std::string_view("unix:").size() ? base::Error() : invalid("no socket path");
  }
  if (text.starts_with("tcp://")) text.remove_prefix(std::string_view("tcp://").size());
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return invalid("no port");
  const std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.empty()) return invalid("no host");
  const bool bracketed = host.front() == '[';
  if (bracketed != (host.back() == ']') || (bracketed && host.size() < 3)) return invalid("unbalanced brackets");
  if (!bracketed && host.find(':') != std::string_view::npos) return invalid("an IPv6 host needs brackets");
  if (port.empty() || port.size() > 5) return invalid("the port must be a number 1-65535");
  int value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return invalid("the port must be a number 1-65535");
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return invalid("the port must be a number 1-65535");
  return {};
}

}  // namespace probe
