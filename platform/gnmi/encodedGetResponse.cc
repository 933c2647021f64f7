/*
 * Walks the wire form of a GetResponse field by field, passing each notification's body to
 * WalkNotification and skipping the other fields. ForEachUpdate is the same walk without the begin
 * and end callbacks.
 */
#include "platform/gnmi/encodedGetResponse.h"

#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/internal/notificationWalk.h"

namespace gnmi {

namespace {

using W = WireType;

constexpr uint32_t kNotificationTag = WireTag(GetResponse::kNotificationFieldNumber, W::kLengthDelimited);

base::Error malformed(const std::string& what, size_t at) { return MalformedMessage("GetResponse", what, at); }

}  // namespace

EncodedGetResponse::EncodedGetResponse(const grpc::ByteBuffer& bytes) : bytes_(bytes) {}

base::Error EncodedGetResponse::ForEachUpdate(const UpdateFunc& fn) const { return ForEachNotification({}, fn, {}); }

base::Error EncodedGetResponse::ForEachNotification(const NotificationFunc& begin, const UpdateFunc& fn,
                                                    const NotificationFunc& end) const {
  // Deletes are read only when begin or end is set, since fn alone has no use for them.
  NotificationWalk walk{.message = "GetResponse", .readDeletes = static_cast<bool>(begin) || static_cast<bool>(end)};
  SlicedReader reader(bytes_.slices());
  const size_t size = bytes_.size();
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
    // Comparing with the bytes left avoids adding an unchecked 64-bit length to start, which could
    // wrap around and pass the test.
    if (length > size - start) return malformed("a notification overruns the message", start);
    // The walk runs on a copy limited to this notification, which then becomes the reader, so the
    // next tag is read from where the walk stopped.
    SlicedReader body = reader;
    body.SetLimit(start + length);
    if (base::Error err = WalkNotification(body, begin, fn, end, walk)) return err;
    body.SetLimit(size);  // read on after the notification
    reader = body;
  }
  return {};
}

}  // namespace gnmi
