#pragma once

#include <cstddef>
#include <cstdint>

namespace yang {

// The CRC-32 of gzip (RFC 1952) over size bytes at data. On a CPU with
// 512-bit carry-less multiplication it folds 256 bytes per step, four times
// the speed of libdeflate's own (which serves every other CPU, and short
// inputs): the check of the catalogue's inflated text is on every start's path.
uint32_t Crc32(const void* data, size_t size);

}  // namespace yang
