#include "platform/gnmi/encodedGetResponse.h"

#include <deque>
#include <string>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/internal/utf8.h"
#include "platform/gnmi/internal/wireReader.h"

namespace gnmi {

namespace {

using W = WireType;

constexpr uint32_t kNotificationTag = WireTag(GetResponse::kNotificationFieldNumber, W::kLengthDelimited);
constexpr uint32_t kTimestampTag = WireTag(Notification::kTimestampFieldNumber, W::kVarint);
constexpr uint32_t kPrefixTag = WireTag(Notification::kPrefixFieldNumber, W::kLengthDelimited);
constexpr uint32_t kAliasTag = WireTag(Notification::kAliasFieldNumber, W::kLengthDelimited);
constexpr uint32_t kUpdateTag = WireTag(Notification::kUpdateFieldNumber, W::kLengthDelimited);
constexpr uint32_t kDeleteTag = WireTag(Notification::kDeleteFieldNumber, W::kLengthDelimited);
constexpr uint32_t kAtomicTag = WireTag(Notification::kAtomicFieldNumber, W::kVarint);

base::Error malformed(const std::string& what, size_t at) {
  return base::InternalError("malformed GetResponse: " + what + " at byte " + std::to_string(at));
}

// What one walk keeps: the views it hands over, and the copies of the parts
// that straddle two slices.
struct Walk {
  NotificationView notification;
  std::deque<std::string> prefixParts;  // stable: the prefix views point into them
  std::deque<std::string> deleteParts;  // the same for the delete paths, read only when asked for
  bool readDeletes = false;
  UpdateView update;
  std::string updateBytes;
};

// Reads the notification's own fields, reader limited to its bytes; the
// prefix may come in parts and after the updates, so this runs before any
// update is handed over.
base::Error readNotification(SlicedReader reader, Walk& walk) {
  const size_t begin = reader.Position();
  walk.notification.prefix.Clear();
  walk.notification.timestamp = 0;
  walk.notification.deletes.clear();
  walk.prefixParts.clear();
  walk.deleteParts.clear();
  std::string alias;
  bool others = true;  // the prefix and the alias parse
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadStreamTag(&tag)) return malformed("a notification does not parse", begin);
    std::string_view bytes;
    uint64_t number = 0;
    bool read;
    switch (tag) {
      case kTimestampTag:
        read = reader.ReadVarint(&number);
        walk.notification.timestamp = static_cast<int64_t>(number);
        break;
      case kAtomicTag:
        read = reader.ReadVarint(&number);
        break;
      case kPrefixTag:
        read = reader.ReadBytes(&bytes, walk.prefixParts.emplace_back());
        others = others && (!read || walk.notification.prefix.Merge(bytes));
        break;
      case kAliasTag:
        read = reader.ReadBytes(&bytes, alias);
        others = others && (!read || ValidUtf8(bytes));
        break;
      case kDeleteTag:
        if (walk.readDeletes) {
          read = reader.ReadBytes(&bytes, walk.deleteParts.emplace_back());
          if (read) {
            PathView check;  // a delete path must parse as the updates' paths do
            others = others && check.Merge(bytes);
            walk.notification.deletes.push_back(bytes);
          }
          break;
        }
        [[fallthrough]];
      default:  // the update list among them
        if (!reader.SkipAsStreamDoes(tag)) return malformed("a notification field does not parse", reader.Position());
        read = true;
    }
    // A value that runs past the notification stops the stream reader at its end.
    if (!read) return malformed("a notification field does not parse", reader.Limit());
  }
  if (!others) return malformed("a notification does not parse", begin);
  return {};
}

// Hands over the updates of the notification that reader is limited to,
// reading to its end.
base::Error forEachInNotification(SlicedReader& reader, const EncodedGetResponse::NotificationFunc& begin,
                                  const EncodedGetResponse::UpdateFunc& fn,
                                  const EncodedGetResponse::NotificationFunc& end, Walk& walk) {
  if (base::Error err = readNotification(reader, walk)) return err;
  if (begin) {
    if (base::Error err = begin(walk.notification)) return err;
  }
  while (!reader.AtEnd()) {
    uint32_t tag = 0;
    reader.ReadStreamTag(&tag);  // read once already above
    if (tag != kUpdateTag) {
      reader.SkipAsStreamDoes(tag);
      continue;
    }
    const size_t at = reader.Position();
    std::string_view bytes;
    if (!reader.ReadBytes(&bytes, walk.updateBytes) || !walk.update.Parse(bytes)) {
      return malformed("an update does not parse", at);
    }
    if (base::Error err = fn(walk.notification, walk.update)) return err;
  }
  return end ? end(walk.notification) : base::Error();
}

}  // namespace

EncodedGetResponse::EncodedGetResponse(const grpc::ByteBuffer& bytes) {
  (void)bytes.Dump(&slices_);
  for (const grpc::Slice& slice : slices_) size_ += slice.size();
}

bool EncodedGetResponse::ParseInto(GetResponse& message) const {
  std::string bytes;
  bytes.reserve(size_);
  for (const grpc::Slice& slice : slices_) bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return message.ParseFromString(bytes);
}

base::Error EncodedGetResponse::ForEachUpdate(const UpdateFunc& fn) const { return ForEachNotification({}, fn, {}); }

base::Error EncodedGetResponse::ForEachNotification(const NotificationFunc& begin, const UpdateFunc& fn,
                                                    const NotificationFunc& end) const {
  Walk walk;
  walk.readDeletes = static_cast<bool>(begin) || static_cast<bool>(end);
  SlicedReader reader(slices_);
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadStreamTag(&tag)) return malformed("a tag does not parse", reader.Position());
    if (tag != kNotificationTag) {
      if (!reader.SkipAsStreamDoes(tag)) return malformed("a field does not parse", reader.Position());
      continue;
    }
    uint64_t length;
    if (!reader.ReadVarint(&length)) return malformed("a notification does not parse", reader.Position());
    const size_t start = reader.Position();
    if (length > size_ - start) return malformed("a notification overruns the message", start);
    SlicedReader body = reader;
    body.SetLimit(start + length);
    if (base::Error err = forEachInNotification(body, begin, fn, end, walk)) return err;
    body.SetLimit(size_);  // read on after the notification
    reader = body;
  }
  return {};
}

}  // namespace gnmi
