#pragma once

#include <string>
#include <string_view>

namespace base {

// Appends text to out as a JSON string (RFC 8259): quotes and backslashes
// escaped, control characters as \uXXXX (\n, \r, \t by their short forms),
// bytes that are not UTF-8 replaced by U+FFFD, so the result is always valid
// JSON and valid UTF-8.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace base
