/*
 * Splits a listening address at its last colon after setting Unix socket addresses aside, and
 * refuses a malformed one with an error that quotes it.
 */
#include "tools/gnmi-target/listenAddress.h"

#include <algorithm>
#include <cctype>

#include "platform/base/quote.h"

namespace gnmitarget {

base::Result<ListenAddress> ParseListenAddress(const std::string& address) {
  auto refuse = [&](std::string_view why) {
    return base::InvalidArgumentError("address " + base::Quote(address) + ": " + std::string(why));
  };
  for (std::string_view scheme : {"unix:", "unix-abstract:"})
    if (address.rfind(scheme, 0) == 0) {
      if (address.size() == scheme.size()) return refuse("needs a socket path");
      return ListenAddress{address, -1};
    }
  size_t colon = address.rfind(':');
  // "::1" alone is an IPv6 host without a port: a port follows "]" or the only colon.
  bool bracketed = !address.empty() && address.front() == '[';
  // In "[::1]:9339" the "]:" at 4 sits just before the last colon at 5, so it passes; "::1" has
  // its first colon at 0 and its last at 1, so it is refused.
  if (colon == std::string::npos || (bracketed && address.find("]:") != colon - 1) ||
      (!bracketed && address.find(':') != colon))
    return refuse("needs HOST:PORT");
  ListenAddress parsed{address.substr(0, colon), 0};
  std::string_view port = std::string_view(address).substr(colon + 1);
  if (parsed.host.empty() || parsed.host == "[]") return refuse("needs a host");
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
    return refuse("the port must be a decimal number 0-65535");
  // At most five digits get here, so the sum reaches 99999 at most and cannot overflow an int
  // before the range check.
  for (char digit : port) parsed.port = parsed.port * 10 + (digit - '0');
  if (parsed.port > 65535) return refuse("the port must be a decimal number 0-65535");
  return parsed;
}

}  // namespace gnmitarget
