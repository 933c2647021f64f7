/*
 * Walks one notification in two passes within the limit its caller set on the reader.
 * readNotification works on a copy of the reader and fills the walk's notification view, so the
 * original still stands at the start for the second pass. That pass decodes one update at a time
 * into the walk's single update view and hands it to fn along with the notification. The strings
 * behind the views live in the walk, which must therefore outlast the callbacks.
 */
#include "platform/gnmi/internal/notificationWalk.h"

#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/internal/utf8.h"

namespace gnmi {

namespace {

using W = WireType;

constexpr uint32_t kTimestampTag = WireTag(Notification::kTimestampFieldNumber, W::kVarint);
constexpr uint32_t kPrefixTag = WireTag(Notification::kPrefixFieldNumber, W::kLengthDelimited);
constexpr uint32_t kAliasTag = WireTag(Notification::kAliasFieldNumber, W::kLengthDelimited);
constexpr uint32_t kUpdateTag = WireTag(Notification::kUpdateFieldNumber, W::kLengthDelimited);
constexpr uint32_t kDeleteTag = WireTag(Notification::kDeleteFieldNumber, W::kLengthDelimited);
constexpr uint32_t kAtomicTag = WireTag(Notification::kAtomicFieldNumber, W::kVarint);

// Reads the notification's own fields, reader limited to its bytes; the
// prefix may come in parts and after the updates, so this runs before any
// update is handed over.
base::Error readNotification(SlicedReader reader, NotificationWalk& walk) {
  const size_t begin = reader.Position();
  // One walk may serve several notifications, so what the last one left is dropped, the views
  // before the strings they point into.
  walk.notification.prefix.Clear();
  walk.notification.timestamp = 0;
  walk.notification.deletes.clear();
  walk.prefixParts.clear();
  walk.deleteParts.clear();
  std::string alias;
  // A bad prefix, alias or delete path is only noted here and reported after the loop, so a broken
  // field further on takes precedence in the error.
  bool others = true;  // the prefix and the alias parse
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadStreamTag(&tag)) return MalformedMessage(walk.message, "a notification does not parse", begin);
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
        // When the read failed, bytes holds nothing to merge; others is left alone and the check
        // below the switch reports the failure.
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
            // The view is the path's raw encoding, pointing into a slice or into its own string in
            // deleteParts.
            walk.notification.deletes.push_back(bytes);
          }
          break;
        }
        [[fallthrough]];
      default:  // the update list among them
        // An update is stepped over by its length; its content is first checked when the second
        // pass parses it.
        if (!reader.SkipAsStreamDoes(tag)) {
          return MalformedMessage(walk.message, "a notification field does not parse", reader.Position());
        }
        read = true;
    }
    // A value that runs past the notification stops the stream reader at its end.
    if (!read) return MalformedMessage(walk.message, "a notification field does not parse", reader.Limit());
  }
  if (!others) return MalformedMessage(walk.message, "a notification does not parse", begin);
  return {};
}

}  // namespace

// For example, "GetResponse", "an update does not parse" and 42 give "malformed GetResponse: an
// update does not parse at byte 42".
base::Error MalformedMessage(std::string_view message, const std::string& what, size_t at) {
  return base::InternalError("malformed " + std::string(message) + ": " + what + " at byte " + std::to_string(at));
}

base::Error WalkNotification(SlicedReader& reader, const NotificationFunc& begin, const UpdateFunc& fn,
                             const NotificationFunc& end, NotificationWalk& walk) {
  // Damage to the notification's own fields is reported before any callback runs; damage inside an
  // update comes after the updates before it were handed over.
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
    // updateBytes is used again for the next update that straddles slices, so fn's views hold for
    // that call only.
    if (!reader.ReadBytes(&bytes, walk.updateBytes) || !walk.update.Parse(bytes)) {
      return MalformedMessage(walk.message, "an update does not parse", at);
    }
    if (base::Error err = fn(walk.notification, walk.update)) return err;
  }
  // Reached only if no update failed, so end is not called after an error.
  return end ? end(walk.notification) : base::Error();
}

}  // namespace gnmi
