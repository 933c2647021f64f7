#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"
#include "telemetry/sink.h"

namespace telemetrytest {

// A notification of updates ("/a/b[k=v]/c" paths) and deletes.
gnmi::Notification Notification(int64_t timestamp, const std::vector<std::pair<std::string, gnmi::TypedValue>>& updates,
                                const std::vector<std::string>& deletes = {});

gnmi::TypedValue Uint(uint64_t value);
gnmi::TypedValue Text(const std::string& value);

// Hands every update of notification to sink.
void Feed(telemetry::Sink& sink, const std::string& target, const gnmi::Notification& notification);

}  // namespace telemetrytest
