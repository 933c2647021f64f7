#pragma once

#include <string>
#include <string_view>

namespace cliapi {

// StoredGzip wraps data in a gzip member (RFC 1952) without compressing it:
// the fixed header 1f 8b 08 00 00 00 00 00 00 ff, stored deflate blocks of at
// most 65,535 bytes with the last one marked final, then the CRC-32 and the
// length modulo 2^32, little-endian. The output is data.size() + 18 + 5 per
// block (at least one block, so empty data still makes a valid member).
std::string StoredGzip(std::string_view data);

}  // namespace cliapi
