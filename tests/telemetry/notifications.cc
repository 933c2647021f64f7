/*
 * Turns path texts and values into gNMI notifications and drives a telemetry sink with them, one
 * Receive call for each update that ForEachUpdate makes of a notification.
 */
#include "tests/telemetry/notifications.h"

#include "tests/support/pathOf.h"

namespace telemetrytest {

gnmi::Notification Notification(int64_t timestamp, const std::vector<std::pair<std::string, gnmi::TypedValue>>& updates,
                                const std::vector<std::string>& deletes) {
  gnmi::Notification notification;
  notification.set_timestamp(timestamp);
  // Order is kept and nothing is merged: a path given twice becomes two updates.
  for (const auto& [path, value] : updates) {
    gnmi::Update* update = notification.add_update();
    *update->mutable_path() = testsupport::PathOfText(path);
    *update->mutable_val() = value;
  }
  for (const std::string& path : deletes) *notification.add_delete_() = testsupport::PathOfText(path);
  return notification;
}

gnmi::TypedValue Uint(uint64_t value) {
  gnmi::TypedValue typed;
  typed.set_uint_val(value);
  return typed;
}

gnmi::TypedValue Text(const std::string& value) {
  gnmi::TypedValue typed;
  typed.set_string_val(value);
  return typed;
}

// Receive is the one way into the sink here, so deletes too must reach it as telemetry::Update
// values.
void Feed(telemetry::Sink& sink, const std::string& target, const gnmi::Notification& notification) {
  telemetry::ForEachUpdate(target, notification, [&](const telemetry::Update& update) { sink.Receive(update); });
}

}  // namespace telemetrytest
