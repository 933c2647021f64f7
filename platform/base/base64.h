#pragma once

#include <string>
#include <string_view>

namespace base {

// Base64Encode returns bytes in the standard Base64 alphabet of RFC 4648 with
// "=" padding to a multiple of four characters. Never fails.
std::string Base64Encode(std::string_view bytes);

}  // namespace base
