#include "platform/gnmi/encodedGetResponse.h"

#include <google/protobuf/arena.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <algorithm>
#include <climits>
#include <string>

namespace gnmi {

namespace {

using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;
using Wire = google::protobuf::internal::WireFormatLite;

constexpr int kNotificationField = GetResponse::kNotificationFieldNumber;
constexpr int kUpdateField = Notification::kUpdateFieldNumber;
constexpr int kDeleteField = Notification::kDeleteFieldNumber;

bool isLengthDelimited(uint32_t tag, int field) {
  return tag == Wire::MakeTag(field, Wire::WIRETYPE_LENGTH_DELIMITED);
}

base::Error malformed(const std::string& what, size_t at) {
  return base::InternalError("malformed GetResponse: " + what + " at byte " + std::to_string(at));
}

// Reads the slices from a byte offset on without copying them, so that a
// notification can be read twice: once for its prefix, once for its updates.
class SliceReader final : public google::protobuf::io::ZeroCopyInputStream {
 public:
  SliceReader(const std::vector<grpc::Slice>& slices, const std::vector<size_t>& starts, size_t begin)
      : slices_(slices) {
    index_ = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), begin) - starts.begin()) - 1;
    offset_ = begin - starts[index_];
  }

  bool Next(const void** data, int* size) override {
    while (index_ < slices_.size() && offset_ == slices_[index_].size()) ++index_, offset_ = 0;
    if (index_ >= slices_.size()) return false;
    const grpc::Slice& slice = slices_[index_];
    *data = slice.begin() + offset_;
    *size = static_cast<int>(std::min<size_t>(slice.size() - offset_, INT_MAX));
    offset_ += static_cast<size_t>(*size);
    count_ += *size;
    return true;
  }

  // Only ever within the buffer that Next returned last.
  void BackUp(int count) override {
    offset_ -= static_cast<size_t>(count);
    count_ -= count;
  }

  bool Skip(int count) override {
    const void* data;
    int size;
    while (count > 0) {
      if (!Next(&data, &size)) return false;
      if (size > count) BackUp(size - count);
      count -= std::min(size, count);
    }
    return true;
  }

  int64_t ByteCount() const override { return count_; }

 private:
  const std::vector<grpc::Slice>& slices_;
  size_t index_ = 0;
  size_t offset_ = 0;
  int64_t count_ = 0;
};

// Parses updates onto an arena into one message, reused until the arena is
// cleared every few dozen updates: parsing into a used message keeps its path,
// elements and strings, and a small arena stays in the cache. A heap message
// would free its key maps on every parse and allocate them afresh.
class UpdateParser {
 public:
  Update* Parse(CodedInputStream& in) {
    if (parsed_++ % kUpdatesPerArena == 0) {
      arena_.Reset();
      update_ = google::protobuf::Arena::CreateMessage<Update>(&arena_);
    }
    return update_->ParseFromCodedStream(&in) ? update_ : nullptr;
  }

 private:
  static constexpr size_t kUpdatesPerArena = 64;
  google::protobuf::Arena arena_;
  Update* update_ = nullptr;
  size_t parsed_ = 0;
};

// Hands over the updates of the notification encoded at [begin, begin + length).
base::Error forEachInNotification(const std::vector<grpc::Slice>& slices, const std::vector<size_t>& starts,
                                  size_t begin, int length, const EncodedGetResponse::UpdateFunc& fn,
                                  UpdateParser& parser) {
  // First the notification without its lists, so that every update sees the
  // prefix even when the encoding places it after them.
  Notification notification;
  {
    SliceReader reader(slices, starts, begin);
    CodedInputStream in(&reader);
    in.PushLimit(length);
    std::string others;
    {
      google::protobuf::io::StringOutputStream sink(&others);
      CodedOutputStream out(&sink);
      while (uint32_t tag = in.ReadTag()) {
        const bool list = isLengthDelimited(tag, kUpdateField) || isLengthDelimited(tag, kDeleteField);
        if (!(list ? Wire::SkipField(&in, tag) : Wire::SkipField(&in, tag, &out))) {
          return malformed("a notification field does not parse", begin + static_cast<size_t>(in.CurrentPosition()));
        }
      }
      if (!in.ConsumedEntireMessage()) return malformed("a notification does not parse", begin);
    }
    if (!notification.ParseFromString(others)) return malformed("a notification does not parse", begin);
  }

  SliceReader reader(slices, starts, begin);
  CodedInputStream in(&reader);
  in.PushLimit(length);
  while (uint32_t tag = in.ReadTag()) {
    if (!isLengthDelimited(tag, kUpdateField)) {
      Wire::SkipField(&in, tag);  // parsed once already above
      continue;
    }
    const size_t at = begin + static_cast<size_t>(in.CurrentPosition());
    uint32_t updateLength;
    if (!in.ReadVarint32(&updateLength)) return malformed("an update does not parse", at);
    const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(updateLength));
    Update* update = parser.Parse(in);
    if (update == nullptr || !in.ConsumedEntireMessage()) return malformed("an update does not parse", at);
    in.PopLimit(limit);
    if (base::Error err = fn(notification, *update); err) return err;
  }
  return {};
}

}  // namespace

EncodedGetResponse::EncodedGetResponse(const grpc::ByteBuffer& bytes) {
  (void)bytes.Dump(&slices_);
  starts_.reserve(slices_.size() + 1);
  for (const grpc::Slice& slice : slices_) {
    starts_.push_back(size_);
    size_ += slice.size();
  }
  // An empty answer still gives the reader a position to start from.
  if (starts_.empty()) starts_.push_back(0);
}

base::Error EncodedGetResponse::ForEachUpdate(const UpdateFunc& fn) const {
  SliceReader reader(slices_, starts_, 0);
  CodedInputStream in(&reader);
  in.SetTotalBytesLimit(INT_MAX);
  UpdateParser parser;
  while (uint32_t tag = in.ReadTag()) {
    if (!isLengthDelimited(tag, kNotificationField)) {
      if (!Wire::SkipField(&in, tag)) {
        return malformed("a field does not parse", static_cast<size_t>(in.CurrentPosition()));
      }
      continue;
    }
    uint32_t length;
    if (!in.ReadVarint32(&length)) return malformed("a notification does not parse", static_cast<size_t>(in.CurrentPosition()));
    const size_t begin = static_cast<size_t>(in.CurrentPosition());
    if (begin + length > size_) return malformed("a notification overruns the message", begin);
    if (base::Error err = forEachInNotification(slices_, starts_, begin, static_cast<int>(length), fn, parser); err) {
      return err;
    }
    in.Skip(static_cast<int>(length));
  }
  if (!in.ConsumedEntireMessage()) return malformed("a tag does not parse", static_cast<size_t>(in.CurrentPosition()));
  return {};
}

}  // namespace gnmi
