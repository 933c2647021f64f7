#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace gnmi {

// Reads protobuf's wire format in place from one contiguous buffer. Every read
// returns false when the bytes do not hold what was asked for; the position is
// then where reading stopped.
class WireReader {
 public:
  enum WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

  // base: the offset of bytes in the whole message, for positions in texts.
  explicit WireReader(std::string_view bytes, size_t base = 0)
      : begin_(bytes.data()), at_(bytes.data()), end_(bytes.data() + bytes.size()), base_(base) {}

  bool AtEnd() const { return at_ == end_; }
  size_t Position() const { return base_ + static_cast<size_t>(at_ - begin_); }

  // A tag of at most five bytes, as protobuf reads them; tag 0 and field 0 do not parse.
  bool ReadTag(uint32_t* tag) {
    if (at_ != end_ && static_cast<uint8_t>(*at_) < 0x80) {
      *tag = static_cast<uint8_t>(*at_++);
    } else {
      uint64_t value;
      if (!readVarint(&value, 5)) return false;
      *tag = static_cast<uint32_t>(value);
    }
    return (*tag >> 3) != 0;
  }

  bool ReadVarint(uint64_t* value) {
    if (at_ != end_ && static_cast<uint8_t>(*at_) < 0x80) {
      *value = static_cast<uint8_t>(*at_++);
      return true;
    }
    return readVarint(value, 10);
  }

  // A length-delimited field's bytes.
  bool ReadBytes(std::string_view* bytes) {
    uint64_t length;
    if (at_ != end_ && static_cast<uint8_t>(*at_) < 0x80) {
      length = static_cast<uint8_t>(*at_++);
    } else if (!readVarint(&length, 5) || length > INT32_MAX) {
      return false;
    }
    if (length > static_cast<uint64_t>(end_ - at_)) return false;
    *bytes = std::string_view(at_, static_cast<size_t>(length));
    at_ += length;
    return true;
  }

  bool ReadFixed(size_t width, uint64_t* value) {
    if (static_cast<size_t>(end_ - at_) < width) return false;
    *value = 0;
    std::memcpy(value, at_, width);  // little-endian hosts only, as the wire
    at_ += width;
    return true;
  }

  // Skips the field whose tag was just read, groups included.
  bool Skip(uint32_t tag) {
    if ((tag & 7) != kStartGroup) return skipValue(tag);
    // Groups nest; their end tags must match, as protobuf requires.
    uint32_t open[kMaxGroupDepth];
    size_t depth = 0;
    open[depth++] = tag >> 3;
    while (depth > 0) {
      uint32_t inner;
      if (!ReadTag(&inner)) return false;
      if ((inner & 7) == kEndGroup) {
        if ((inner >> 3) != open[--depth]) return false;
      } else if ((inner & 7) == kStartGroup) {
        if (depth == kMaxGroupDepth) return false;
        open[depth++] = inner >> 3;
      } else if (!skipValue(inner)) {
        return false;
      }
    }
    return true;
  }

 private:
  static constexpr size_t kMaxGroupDepth = 100;  // protobuf's own recursion limit

  bool readVarint(uint64_t* value, int maxBytes) {
    uint64_t result = 0;
    for (int i = 0; i < maxBytes; ++i) {
      if (at_ == end_) return false;
      const uint8_t byte = static_cast<uint8_t>(*at_++);
      result |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
      if (byte < 0x80) {
        *value = result;
        return true;
      }
    }
    return false;
  }

  bool skipValue(uint32_t tag) {
    uint64_t ignored;
    std::string_view bytes;
    switch (tag & 7) {
      case kVarint: return ReadVarint(&ignored);
      case kFixed64: return ReadFixed(8, &ignored);
      case kLengthDelimited: return ReadBytes(&bytes);
      case kFixed32: return ReadFixed(4, &ignored);
      default: return false;  // an end group without its start, or no wire type at all
    }
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  size_t base_;
};

constexpr uint32_t WireTag(int field, WireReader::WireType type) {
  return static_cast<uint32_t>(field) << 3 | type;
}

}  // namespace gnmi
