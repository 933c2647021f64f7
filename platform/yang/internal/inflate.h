#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/base/result.h"
#include "platform/yang/internal/arena.h"

namespace yang {

// The decompressed bytes of a gzip stream, followed by `padding` spare bytes
// (the JSON reader reads a little past the end).
struct Inflated {
  Block bytes;
  size_t size = 0;
  size_t capacity = 0;
};

// Inflate decompresses exactly one gzip member (RFC 1952) in one pass, sizing
// the output from the trailer's ISIZE. Fails on input that is not gzip, is
// truncated or corrupt (checksum and size included), or has bytes after the
// member.
base::Result<Inflated> Inflate(std::string_view gzip, size_t padding);

}  // namespace yang
