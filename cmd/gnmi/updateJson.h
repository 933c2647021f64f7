#pragma once

#include <string>

#include "telemetry/update.h"

namespace probe {

// One update as the object `subscribe --format json` prints for a
// notification that holds only it (NotificationJson): its timestamp and
// time, the prefix, "target" (the notification's, else the device's name),
// and the update in "updates" or the path in "deletes".
std::string UpdateJson(const telemetry::Update& update);

}  // namespace probe
