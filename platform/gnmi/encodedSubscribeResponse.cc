/*
 * Classifies a SubscribeResponse once, when it is made, and later walks its notification in place.
 * scan steps through the top-level fields, noting which response field came last, whether there is
 * exactly one notification, and how large its largest update is. The constructor from gRPC bytes
 * uses that size to choose between keeping the slices and joining them. ForEachNotification relies
 * on scan's verdict and hands the notification's bytes to WalkNotification.
 */
#include "platform/gnmi/encodedSubscribeResponse.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/gnmi/gnmi_ext.pb.h"
#include "platform/gnmi/internal/notificationWalk.h"

namespace gnmi {

namespace {

using W = WireType;

constexpr uint32_t kUpdateTag = WireTag(SubscribeResponse::kUpdateFieldNumber, W::kLengthDelimited);
constexpr uint32_t kSyncTag = WireTag(SubscribeResponse::kSyncResponseFieldNumber, W::kVarint);
constexpr uint32_t kErrorTag = WireTag(SubscribeResponse::kErrorFieldNumber, W::kLengthDelimited);
constexpr uint32_t kExtensionTag = WireTag(SubscribeResponse::kExtensionFieldNumber, W::kLengthDelimited);

constexpr uint32_t kNotificationUpdateTag = WireTag(Notification::kUpdateFieldNumber, W::kLengthDelimited);

constexpr std::string_view kMessage = "SubscribeResponse";

// An update from this size on makes the response worth one piece.
constexpr size_t kLargeUpdate = 1 << 20;

// The size of the largest update of the notification that reader is limited to.
size_t largestUpdate(SlicedReader reader) {
  // reader is a copy, so the caller's position stays put. A field that does not parse ends the
  // search with the largest size found so far.
  size_t largest = 0;
  for (uint32_t tag; reader.ReadStreamTag(&tag);) {
    if (tag == kNotificationUpdateTag) {
      // The length is read on a second copy because the skip below must start at the length
      // itself.
      SlicedReader length = reader;
      uint64_t bytes = 0;
      if (length.ReadVarint(&bytes)) largest = std::max(largest, static_cast<size_t>(bytes));
    }
    if (!reader.SkipAsStreamDoes(tag)) break;
  }
  return largest;
}

}  // namespace

// A named rvalue reference is an lvalue, so bytes_ is built from bytes without emptying it, and
// InOnePiece can still take it.
EncodedSubscribeResponse::EncodedSubscribeResponse(grpc::ByteBuffer&& bytes) : bytes_(bytes) {
  scan();
  // An update of 1048576 bytes is enough to join the slices; one byte less keeps them. What scan
  // found stays true, as the content is the same.
  if (largestUpdate_ >= kLargeUpdate) {
    bytes_ = EncodedMessage();  // its references to the slices go first, so that they are freed
    bytes_ = EncodedMessage::InOnePiece(std::move(bytes));
  }
}

EncodedSubscribeResponse::EncodedSubscribeResponse(const SubscribeResponse& message)
    : bytes_(message.SerializeAsString()) {
  scan();
}

void EncodedSubscribeResponse::scan() {
  SlicedReader reader(bytes_.slices());
  // Extensions count as neither: one update with two extensions is still one notification, while
  // an update with a sync_response is not.
  int updates = 0, others = 0;
  std::string scratch;
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadStreamTag(&tag)) return;
    uint64_t sync;
    std::string_view bytes;
    switch (tag) {
      case kSyncTag:
        if (!reader.ReadVarint(&sync)) return;
        case_ = SubscribeResponse::kSyncResponse;
        ++others;
        continue;
      case kExtensionTag:  // small, and the parser refuses the whole response for a broken one
        if (!reader.ReadBytes(&bytes, scratch) ||
            !gnmi_ext::Extension().ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
          return;
        }
        continue;
      case kUpdateTag: {
        case_ = SubscribeResponse::kUpdate;
        ++updates;
        SlicedReader body = reader;
        uint64_t length = 0;
        // Checked before SetLimit so that the limit stays within the message: with 100 bytes and
        // the body at 4, a length of 96 fits and 97 does not.
        if (body.ReadVarint(&length) && length <= bytes_.size() - body.Position()) {
          body.SetLimit(body.Position() + length);
          largestUpdate_ = std::max(largestUpdate_, largestUpdate(body));
        }
        break;
      }
      case kErrorTag:
        case_ = SubscribeResponse::kError;
        ++others;
        break;
    }
    // Only fields whose value is still unread get here; the sync and extension cases have consumed
    // theirs and continue past this skip.
    if (!reader.SkipAsStreamDoes(tag)) return;
  }
  // Reached only when the loop came to the end of the bytes; an earlier return leaves the flag
  // false.
  oneNotification_ = updates == 1 && others == 0;
}

base::Error EncodedSubscribeResponse::ForEachNotification(const NotificationFunc& begin, const UpdateFunc& fn,
                                                          const NotificationFunc& end) const {
  if (!oneNotification_) return MalformedMessage(kMessage, "not one notification", 0);
  // fn gets the notification too, but without begin or end its delete list stays empty.
  NotificationWalk walk{.message = kMessage, .readDeletes = static_cast<bool>(begin) || static_cast<bool>(end)};
  SlicedReader reader(bytes_.slices());
  // The scan found the fields sound: only the notification is read here.
  for (uint32_t tag; reader.ReadStreamTag(&tag);) {
    if (tag != kUpdateTag) {
      reader.SkipAsStreamDoes(tag);
      continue;
    }
    uint64_t length = 0;
    reader.ReadVarint(&length);
    SlicedReader body = reader;
    body.SetLimit(reader.Position() + length);
    return WalkNotification(body, begin, fn, end, walk);
  }
  return {};
}

}  // namespace gnmi
