#pragma once

#include <string>
#include <string_view>

#include "platform/gnmi/gnmi.pb.h"

namespace probe {

// The JSON forms scripts read (one object per line, for jq).

// text as a JSON string: quotes, backslashes and control characters escaped,
// bytes that are not UTF-8 replaced by U+FFFD.
std::string JsonString(std::string_view text);

// A value as JSON: numbers and booleans as themselves (64-bit integers too,
// as gNMI carries them), JSON values embedded as they came when they parse,
// strings as strings, everything else as the text StrUpdateVal gives.
std::string UpdateValueJson(const gnmi::Update& update);

// One notification on one line (no line end):
// {"timestamp":N,"time":"RFC 3339","prefix":"/p","target":"t",
//  "updates":[{"path":"/p/a","value":V}],"deletes":["/p/b"]}
// paths joined with the prefix as the subscription lines join them; "target"
// only when the prefix names one.
std::string NotificationJson(const gnmi::Notification& notification);

}  // namespace probe
