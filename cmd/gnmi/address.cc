/*
 * Checks the form of an address by text alone, with no lookup and no connection. A comma is
 * refused first, then a unix: address leaves early. What remains is split at its last colon into
 * host and port, which are checked in that order, and the first rule broken decides the error.
 */
#include "cmd/gnmi/address.h"

#include <string_view>

namespace probe {

base::Error CheckAddress(const std::string& option, const std::string& address) {
  auto invalid = [&](const char* why) {
    return base::InvalidArgumentError(option + ": " + why + " (HOST:PORT, [IPv6]:PORT or unix:///PATH)");
  };
  std::string_view text = address;
  // A list where one address belongs: each target is an option of its own.
  if (text.find(',') != std::string_view::npos) {
    return base::InvalidArgumentError(option + ": one address each; repeat --address for more targets");
  }
  // Only the presence of something after the prefix is checked; the path itself is not examined.
  if (text.starts_with("unix:")) {
    return text.size() > std::string_view("unix:").size() ? base::Error() : invalid("no socket path");
  }
  if (text.starts_with("tcp://")) text.remove_prefix(std::string_view("tcp://").size());
  // The last colon is the one before the port, even in IPv6: [::1]:57400 splits into [::1] and
  // 57400.
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return invalid("no port");
  const std::string_view host = text.substr(0, colon);
  const std::string_view port = text.substr(colon + 1);
  if (host.empty()) return invalid("no host");
  const bool bracketed = host.front() == '[';
  // The size test refuses an empty pair of brackets, which would otherwise pass as balanced.
  if (bracketed != (host.back() == ']') || (bracketed && host.size() < 3)) return invalid("unbalanced brackets");
  if (!bracketed && host.find(':') != std::string_view::npos) return invalid("an IPv6 host needs brackets");
  // A name or address; never quotes, blanks or control characters that a
  // resolver would pass on into its error texts.
  const std::string_view inner = bracketed ? host.substr(1, host.size() - 2) : host;
  for (char c : inner) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '-' || c == '_' || (bracketed && (c == ':' || c == '%'));
    if (!allowed) return invalid("the host holds a character no host name has");
  }
  // At most five digits keep the sum below at 99999 or less, so it cannot overflow. Leading zeros
  // are accepted: 00080 is 80.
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
