/*
 * Tests one header's name and then its value, stopping at the first that fails.
 */
#include "platform/gnmi/metadata.h"

#include <algorithm>
#include <string>

#include "platform/base/quote.h"

namespace gnmi {

namespace {

bool nameCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '-'; }

bool printableASCII(char c) { return c >= 0x20 && c <= 0x7e; }

}  // namespace

base::Error CheckMetadata(std::string_view name, std::string_view value) {
  if (name.empty() || !std::all_of(name.begin(), name.end(), nameCharacter)) {
    return base::InvalidArgumentError("metadata name " + base::Quote(name) +
                                      " holds a character gRPC cannot carry (only 0-9 a-z _ . -)");
  }
  // gRPC encodes "-bin" values itself, so these may hold arbitrary bytes. An empty value passes
  // too, as all_of is true for an empty range.
  if (!name.ends_with("-bin") && !std::all_of(value.begin(), value.end(), printableASCII)) {
    return base::InvalidArgumentError("metadata " + base::Quote(name) +
                                      " holds a byte gRPC cannot carry (only printable ASCII)");
  }
  return {};
}

}  // namespace gnmi
