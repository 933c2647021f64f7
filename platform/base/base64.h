#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// Base64Encode returns bytes in the standard Base64 alphabet of RFC 4648 with
// "=" padding to a multiple of four characters. Never fails.
std::string Base64Encode(std::string_view bytes);

// Base64Decode reads text in that form (padding required, no blanks); nothing
// when text is not such a text.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace base
