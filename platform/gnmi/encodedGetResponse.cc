#include "platform/gnmi/encodedGetResponse.h"

#include <string>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/utf8.h"
#include "platform/gnmi/wireReader.h"

namespace gnmi {

namespace {

using W = WireReader;

constexpr uint32_t kNotificationTag = WireTag(GetResponse::kNotificationFieldNumber, W::kLengthDelimited);
constexpr uint32_t kTimestampTag = WireTag(Notification::kTimestampFieldNumber, W::kVarint);
constexpr uint32_t kPrefixTag = WireTag(Notification::kPrefixFieldNumber, W::kLengthDelimited);
constexpr uint32_t kAliasTag = WireTag(Notification::kAliasFieldNumber, W::kLengthDelimited);
constexpr uint32_t kUpdateTag = WireTag(Notification::kUpdateFieldNumber, W::kLengthDelimited);
constexpr uint32_t kAtomicTag = WireTag(Notification::kAtomicFieldNumber, W::kVarint);

base::Error malformed(const std::string& what, size_t at) {
  return base::Error::New("malformed GetResponse: " + what + " at byte " + std::to_string(at), base::Code::kInternal);
}

// Reads the notification's own fields; the prefix may come in parts and after
// the updates, so this runs before any update is handed over.
base::Error readNotification(std::string_view body, size_t begin, NotificationView& notification) {
  notification.prefix.Clear();
  WireReader reader(body, begin);
  bool others = true;  // the prefix and the alias parse
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadTag(&tag)) return malformed("a notification field does not parse", reader.Position());
    std::string_view bytes;
    uint64_t number;
    bool read;
    switch (tag) {
      case kTimestampTag:
      case kAtomicTag:
        read = reader.ReadVarint(&number);
        break;
      case kPrefixTag:
        read = reader.ReadBytes(&bytes);
        others = others && (!read || notification.prefix.Merge(bytes));
        break;
      case kAliasTag:
        read = reader.ReadBytes(&bytes);
        others = others && (!read || ValidUtf8(bytes));
        break;
      default:  // the update and delete lists among them
        read = reader.Skip(tag);
    }
    if (!read) return malformed("a notification field does not parse", reader.Position());
  }
  if (!others) return malformed("a notification does not parse", begin);
  return {};
}

// Hands over the updates of the notification encoded in body, which starts at
// byte begin of the answer.
base::Error forEachInNotification(std::string_view body, size_t begin, const EncodedGetResponse::UpdateFunc& fn,
                                  NotificationView& notification, UpdateView& update) {
  if (base::Error err = readNotification(body, begin, notification)) return err;
  WireReader reader(body, begin);
  while (!reader.AtEnd()) {
    uint32_t tag = 0;
    reader.ReadTag(&tag);  // read once already above
    if (tag != kUpdateTag) {
      reader.Skip(tag);
      continue;
    }
    const size_t at = reader.Position();
    std::string_view bytes;
    if (!reader.ReadBytes(&bytes) || !update.Parse(bytes)) return malformed("an update does not parse", at);
    if (base::Error err = fn(notification, update)) return err;
  }
  return {};
}

}  // namespace

EncodedGetResponse::EncodedGetResponse(const grpc::ByteBuffer& bytes) {
  std::vector<grpc::Slice> slices;
  (void)bytes.Dump(&slices);
  if (slices.size() == 1) {
    slice_ = std::move(slices[0]);
    return;
  }
  size_t size = 0;
  for (const grpc::Slice& slice : slices) size += slice.size();
  joined_.reserve(size);
  for (const grpc::Slice& slice : slices) joined_.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
}

std::string_view EncodedGetResponse::bytes() const {
  if (!joined_.empty()) return joined_;
  return std::string_view(reinterpret_cast<const char*>(slice_.begin()), slice_.size());
}

base::Error EncodedGetResponse::ForEachUpdate(const UpdateFunc& fn) const {
  const std::string_view bytes = this->bytes();
  NotificationView notification;
  UpdateView update;
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadTag(&tag)) return malformed("a tag does not parse", reader.Position());
    if (tag != kNotificationTag) {
      if (!reader.Skip(tag)) return malformed("a field does not parse", reader.Position());
      continue;
    }
    const size_t at = reader.Position();
    std::string_view body;
    if (!reader.ReadBytes(&body)) {
      // Tell a length that runs past the end from one that does not parse.
      uint64_t length;
      WireReader lengthOnly(bytes.substr(at), at);
      if (lengthOnly.ReadVarint(&length)) return malformed("a notification overruns the message", lengthOnly.Position());
      return malformed("a notification does not parse", at);
    }
    const size_t begin = reader.Position() - body.size();
    if (base::Error err = forEachInNotification(body, begin, fn, notification, update)) return err;
  }
  return {};
}

}  // namespace gnmi
