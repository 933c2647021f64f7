#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/gnmi/updateView.h"

namespace gnmi {

// What an update sees of its notification: the prefix, however many parts
// the encoding splits it into and wherever they stand.
struct NotificationView {
  PathView prefix;
  int64_t timestamp = 0;
  std::vector<std::string_view> deletes;  // the encodings of the delete list's paths, in order
};

// The calls of a walk over notifications in their wire form: fn for every
// update; begin before a notification's updates and end after them.
using UpdateFunc = std::function<base::Error(const NotificationView& notification, const UpdateView& update)>;
using NotificationFunc = std::function<base::Error(const NotificationView& notification)>;

}  // namespace gnmi
