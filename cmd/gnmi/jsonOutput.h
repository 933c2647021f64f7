#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/updateView.h"

namespace probe {

// The JSON forms scripts read (one object per line, for jq).

// text as a JSON string (base::AppendJsonString).
std::string JsonString(std::string_view text);

// A value as JSON, typed as RFC 7951 types it: the 64-bit integers gNMI
// carries as strings, floats and booleans as themselves, JSON values
// embedded as they came when they parse, strings as strings, everything else
// as the text StrUpdateVal gives; null for an update without a value.
std::string UpdateValueJson(const gnmi::Update& update);

// The same JSON of an update without the older `value` whose val reads as
// view, made from the view: a string goes from the wire form into its JSON
// text without a copy first.
std::string ValueJson(const gnmi::ValueView& view);

// One notification on one line (no line end):
// {"timestamp":N,"time":"RFC 3339","prefix":"/p","target":"t",
//  "updates":[{"path":"/p/a","value":V}],"deletes":["/p/b"]}
// paths joined with the prefix as the subscription lines join them; "target"
// only when the prefix names one.
std::string NotificationJson(const gnmi::Notification& notification);

// The same object in pieces, for an answer printed as it is read:
// NotificationJsonBegin, the UpdateJson objects separated by commas, then
// NotificationJsonEnd. UpdateJson is UpdateJsonHead, the value's JSON and
// "}": a writer that has a large value apart hands the pieces on.
std::string NotificationJsonBegin(int64_t timestamp, const std::string& prefixText, std::string_view target);
std::string UpdateJsonHead(const std::string& prefixText, const gnmi::Path* path);
std::string UpdateJson(const std::string& prefixText, const gnmi::Update& update);
std::string NotificationJsonEnd(const std::string& prefixText, std::span<const gnmi::Path> deletes);

}  // namespace probe
