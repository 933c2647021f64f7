#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cliapi::testing {

// Gunzip inflates one whole gzip member with libdeflate; nullopt when the
// bytes are not exactly one valid member (bad framing, CRC, length or
// trailing bytes).
std::optional<std::string> Gunzip(std::string_view gzip);

}  // namespace cliapi::testing
