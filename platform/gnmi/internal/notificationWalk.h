#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/gnmi/internal/wireReader.h"
#include "platform/gnmi/notificationView.h"

namespace gnmi {

// What one walk over notifications keeps: the views it hands over, and the
// copies of the parts that straddle two slices. One serves every
// notification of a message.
struct NotificationWalk {
  std::string_view message;  // the message's name, for the errors: "GetResponse"
  bool readDeletes = false;  // the delete list is read and checked only for a walk that shows it
  NotificationView notification;
  std::deque<std::string> prefixParts;  // stable: the prefix views point into them
  std::deque<std::string> deleteParts;  // the same for the delete paths
  UpdateView update;
  std::string updateBytes;
};

// kInternal "malformed MESSAGE: what at byte N".
base::Error MalformedMessage(std::string_view message, const std::string& what, size_t at);

// Hands over the updates of the notification that reader is limited to,
// reading to its end: its own fields first (the prefix may come in parts and
// after the updates), then begin, each update to fn, then end; begin and end
// may be empty. Stops at the first error of a call and passes it on.
base::Error WalkNotification(SlicedReader& reader, const NotificationFunc& begin, const UpdateFunc& fn,
                             const NotificationFunc& end, NotificationWalk& walk);

}  // namespace gnmi
