#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <grpcpp/support/slice.h>

namespace gnmi {

enum class WireType : uint32_t { kVarint = 0, kFixed64 = 1, kLengthDelimited = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

constexpr uint32_t WireTag(int field, WireType type) {
  return static_cast<uint32_t>(field) << 3 | static_cast<uint32_t>(type);
}

// Reads protobuf's wire format from Source, which hands out bytes one at a
// time (readByte), skips them (advance) and knows its position. Every read
// returns false when the bytes do not hold what was asked for; the position is
// then where reading stopped.
template <typename Source>
class BasicWireReader : public Source {
 public:
  using Source::Source;

  // A tag as a message parser reads it: at most five bytes, not 0, not of field 0.
  bool ReadTag(uint32_t* tag) {
    uint64_t value;
    if (!readVarint(&value, 5)) return false;
    *tag = static_cast<uint32_t>(value);
    return (*tag >> 3) != 0;
  }

  // A tag as protobuf's stream reader reads it, for walks that report where
  // they stopped as it does: up to ten bytes cut to 32 bits, only 0 refused.
  bool ReadStreamTag(uint32_t* tag) {
    uint64_t value;
    if (!readVarint(&value, 10)) return false;
    *tag = static_cast<uint32_t>(value);
    return *tag != 0;
  }

  // Skips the field whose tag ReadStreamTag just read, stopping where the
  // stream reader stops: right after a tag of field 0 or of no wire type or
  // after an end tag that closes no group, else at the limit when a value
  // runs past it.
  bool SkipAsStreamDoes(uint32_t tag) {
    uint32_t open[kMaxGroupDepth];
    size_t depth = 0;
    for (;;) {
      const auto type = static_cast<WireType>(tag & 7);
      if ((tag >> 3) == 0 || type == WireType::kEndGroup || static_cast<uint32_t>(type) > 5) return false;
      if (type == WireType::kStartGroup) {
        if (depth == kMaxGroupDepth) return false;
        open[depth++] = tag >> 3;
      } else if (type == WireType::kLengthDelimited) {
        // The stream reader takes a length of up to ten bytes, cut to a signed 32-bit count.
        uint64_t length;
        if (!readVarint(&length, 10)) return false;
        const auto count = static_cast<int32_t>(static_cast<uint32_t>(length));
        if (count < 0) return false;
        if (!this->advance(static_cast<size_t>(count))) {
          this->advance(this->left());
          return false;
        }
      } else if (!skipValue(tag)) {
        this->advance(this->left());
        return false;
      }
      // Within a group: the next field, or the end tags that close groups.
      for (;;) {
        if (depth == 0) return true;
        if (!ReadStreamTag(&tag)) return false;  // the input ends inside the group
        if (static_cast<WireType>(tag & 7) != WireType::kEndGroup) break;
        if ((tag >> 3) != open[--depth]) return false;
      }
    }
  }

  bool ReadVarint(uint64_t* value) { return readVarint(value, 10); }

  // The length of a length-delimited field, checked against what is left.
  bool ReadLength(size_t* length) {
    uint64_t value;
    if (!readVarint(&value, 5) || value > INT32_MAX || value > this->left()) return false;
    *length = static_cast<size_t>(value);
    return true;
  }

  // A length-delimited field's bytes; scratch is what Source needs for bytes
  // that are not in one piece.
  template <typename... Scratch>
  bool ReadBytes(std::string_view* bytes, Scratch&... scratch) {
    size_t length;
    return ReadLength(&length) && this->take(length, bytes, scratch...);
  }

  bool ReadFixed(size_t width, uint64_t* value) {
    *value = 0;
    for (size_t i = 0; i < width; ++i) {
      uint8_t byte;
      if (!this->readByte(&byte)) return false;
      *value |= static_cast<uint64_t>(byte) << (8 * i);
    }
    return true;
  }

  // Skips the field whose tag was just read, groups included.
  bool Skip(uint32_t tag) {
    if (static_cast<WireType>(tag & 7) != WireType::kStartGroup) return skipValue(tag);
    // Groups nest; their end tags must match, as protobuf requires.
    uint32_t open[kMaxGroupDepth];
    size_t depth = 0;
    open[depth++] = tag >> 3;
    while (depth > 0) {
      uint32_t inner;
      if (!ReadTag(&inner)) return false;
      const auto type = static_cast<WireType>(inner & 7);
      if (type == WireType::kEndGroup) {
        if ((inner >> 3) != open[--depth]) return false;
      } else if (type == WireType::kStartGroup) {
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
      uint8_t byte;
      if (!this->readByte(&byte)) return false;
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
    size_t length;
    switch (static_cast<WireType>(tag & 7)) {
      case WireType::kVarint: return ReadVarint(&ignored);
      case WireType::kFixed64: return this->advance(8);
      case WireType::kLengthDelimited: return ReadLength(&length) && this->advance(length);
      case WireType::kFixed32: return this->advance(4);
      default: return false;  // an end group without its start, or no wire type at all
    }
  }
};

// One contiguous buffer.
class ContiguousBytes {
 public:
  // base: the offset of bytes in the whole message, for positions in texts.
  explicit ContiguousBytes(std::string_view bytes, size_t base = 0)
      : begin_(bytes.data()), at_(bytes.data()), end_(bytes.data() + bytes.size()), base_(base) {}

  bool AtEnd() const { return at_ == end_; }
  size_t Position() const { return base_ + static_cast<size_t>(at_ - begin_); }

 protected:
  size_t left() const { return static_cast<size_t>(end_ - at_); }
  bool readByte(uint8_t* byte) {
    if (at_ == end_) return false;
    *byte = static_cast<uint8_t>(*at_++);
    return true;
  }
  bool advance(size_t count) {
    if (count > left()) return false;
    at_ += count;
    return true;
  }
  // In place; the length was checked against what is left.
  bool take(size_t length, std::string_view* bytes) {
    *bytes = std::string_view(at_, length);
    at_ += length;
    return true;
  }

 private:
  const char* begin_;
  const char* at_;
  const char* end_;
  size_t base_;
};

using WireReader = BasicWireReader<ContiguousBytes>;

// The slices of a gRPC message, read up to a limit that marks the end of the
// message being read (the whole, or one field's bytes). Bytes within the
// current slice are read as from one buffer; only moving on to the next slice
// takes the long way.
class SlicedBytes {
 public:
  explicit SlicedBytes(const std::vector<grpc::Slice>& slices);

  // Reading the field just read over again, or on from where reading one stopped.
  SlicedBytes(const SlicedBytes&) = default;
  SlicedBytes& operator=(const SlicedBytes&) = default;

  bool AtEnd() const { return Position() == limit_; }
  size_t Position() const { return sliceStart_ + offset_; }
  size_t Limit() const { return limit_; }
  void SetLimit(size_t limit) {
    limit_ = limit;
    clampEnd();
  }

 protected:
  size_t left() const { return limit_ - Position(); }
  bool readByte(uint8_t* byte) {
    if (offset_ == end_ && !nextSlice()) return false;
    *byte = data_[offset_++];
    return true;
  }
  bool advance(size_t count) {
    if (count > end_ - offset_) return advanceAcross(count);
    offset_ += count;
    return true;
  }
  // In place when the bytes lie in one slice, else gathered into scratch.
  bool take(size_t length, std::string_view* bytes, std::string& scratch) {
    if (length > end_ - offset_) return gather(length, bytes, scratch);
    *bytes = std::string_view(reinterpret_cast<const char*>(data_) + offset_, length);
    offset_ += length;
    return true;
  }

 private:
  void clampEnd();
  bool nextSlice();  // false at the limit
  bool advanceAcross(size_t count);
  bool gather(size_t length, std::string_view* bytes, std::string& scratch);

  const std::vector<grpc::Slice>* slices_;
  size_t index_ = 0;       // the current slice
  const uint8_t* data_ = nullptr;
  size_t sliceStart_ = 0;  // its position in the message
  size_t offset_ = 0;      // the next byte's offset in it
  size_t end_ = 0;         // where reading in it stops: its end or the limit
  size_t limit_ = 0;
};

using SlicedReader = BasicWireReader<SlicedBytes>;

}  // namespace gnmi
