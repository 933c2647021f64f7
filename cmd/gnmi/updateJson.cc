/*
 * Wraps one update in a notification of its own, so that NotificationJson can print it alone.
 */
#include "cmd/gnmi/updateJson.h"

#include "cmd/gnmi/jsonOutput.h"

namespace probe {

std::string UpdateJson(const telemetry::Update& update) {
  const gnmi::Notification& whole = *update.notification;
  gnmi::Notification one;
  one.set_timestamp(whole.timestamp());
  if (whole.has_prefix()) *one.mutable_prefix() = whole.prefix();
  // An unset prefix reads as an empty one, so it gains a target here too.
  if (one.prefix().target().empty()) one.mutable_prefix()->set_target(std::string(update.target));
  if (update.isDelete()) {
    *one.add_delete_() = *update.deleted;
  } else {
    *one.add_update() = *update.update;
  }
  return NotificationJson(one);
}

}  // namespace probe
