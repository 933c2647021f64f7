/*
 * Builds the JSON for notifications, in pieces or whole. NotificationJsonBegin, then UpdateJson
 * for each update, then NotificationJsonEnd give one object when joined in that order, with the
 * commas between updates left to the caller; NotificationJson does just that for a decoded
 * notification. Values come either from a decoded Update or from a ValueView, and both ways share
 * textValueJson and typedValueJson, so a typed value looks the same from each.
 */
#include "cmd/gnmi/jsonOutput.h"

#include <simdjson.h>

#include <cmath>

#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "platform/base/number.h"
#include "platform/base/rfc3339.h"
#include "platform/base/jsonString.h"

namespace probe {

namespace {

// A JSON value embedded compact, so the notification stays one line; bytes
// that are not one JSON value go in as a string.
std::string embeddedJson(std::string_view bytes) {
  simdjson::dom::parser parser;
  // simdjson reads a little past the end of its input, so it parses a padded copy.
  simdjson::padded_string padded(bytes);
  // The parse is the validity check; minify only strips white space and would let malformed JSON
  // through.
  if (parser.parse(padded).error()) return JsonString(bytes);
  // Minified JSON is never longer than its source, so a buffer of the source's size is enough.
  std::string compact(bytes.size(), '\0');
  size_t length = 0;
  if (simdjson::minify(bytes.data(), bytes.size(), compact.data(), length)) return JsonString(bytes);
  compact.resize(length);
  return compact;
}

std::string floatJson(float value) {
  // JSON has no number for NaN or infinity, so they go out as strings.
  if (!std::isfinite(value)) return JsonString(base::FormatFloat(value));
  return base::FormatFloat(value);
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  // The 2 is for the quotes.
  out.reserve(text.size() + 2);  // most texts need no escapes: one allocation, even for a large value
  base::AppendJsonString(out, text);
  return out;
}

namespace {

// A value of a kind carried as text or bytes, from those bytes.
std::string textValueJson(gnmi::TypedValue::ValueCase kind, std::string_view text) {
  switch (kind) {
    case gnmi::TypedValue::kJsonVal:
    case gnmi::TypedValue::kJsonIetfVal:
      return embeddedJson(text);
    case gnmi::TypedValue::kStringVal:
    case gnmi::TypedValue::kAsciiVal:
      return JsonString(text);
    default:
      return JsonString(gnmi::StrTextVal(kind, text));
  }
}

std::string typedValueJson(const gnmi::TypedValue& val) {
  switch (val.value_case()) {
    // 64-bit integers are strings in RFC 7951: JSON readers hold numbers as doubles.
    case gnmi::TypedValue::kIntVal:
      // An int_val of 5 comes out as "5", with its quotes.
      return JsonString(std::to_string(val.int_val()));
    case gnmi::TypedValue::kUintVal:
      return JsonString(std::to_string(val.uint_val()));
    case gnmi::TypedValue::kBoolVal:
      return val.bool_val() ? "true" : "false";
    case gnmi::TypedValue::kFloatVal:
      return floatJson(val.float_val());
    case gnmi::TypedValue::kJsonVal:
      return textValueJson(val.value_case(), val.json_val());
    case gnmi::TypedValue::kJsonIetfVal:
      return textValueJson(val.value_case(), val.json_ietf_val());
    default:
      return JsonString(gnmi::StrVal(val));
  }
}

}  // namespace

std::string UpdateValueJson(const gnmi::Update& update) {
  // The older `value` is deprecated in the protocol, yet devices still send it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const bool older = update.has_value();
#pragma GCC diagnostic pop
  if (!gnmi::HasValue(update)) return "null";
  // Tested before val: an update with the older field shows that one, always as a JSON string,
  // even if val is set too.
  if (older) return JsonString(gnmi::StrUpdateVal(update));
  return typedValueJson(update.val());
}

std::string ValueJson(const gnmi::ValueView& view) {
  if (!view.present || view.kind == gnmi::TypedValue::VALUE_NOT_SET) return "null";
  // Text kinds are written straight from the view's bytes, with no TypedValue built to hold a
  // second copy of what may be a large value.
  if (gnmi::IsTextKind(view.kind)) return textValueJson(view.kind, view.text);
  gnmi::TypedValue value;  // numbers and small messages
  gnmi::AssignValue(view, value);
  return typedValueJson(value);
}

// Leaves the object and its "updates" array open; the text is not valid JSON until
// NotificationJsonEnd has closed both. An empty target is left out altogether.
std::string NotificationJsonBegin(int64_t timestamp, const std::string& prefixText, std::string_view target) {
  std::string out = "{\"timestamp\":" + std::to_string(timestamp);
  out += ",\"time\":" + JsonString(base::FormatRFC3339NanoUTC(timestamp));
  out += ",\"prefix\":" + JsonString(prefixText);
  if (!target.empty()) out += ",\"target\":" + JsonString(target);
  out += ",\"updates\":[";
  return out;
}

// Ends just after "value": so the caller must add one JSON value and the closing brace, as
// UpdateJson does.
std::string UpdateJsonHead(const std::string& prefixText, const gnmi::Path* path) {
  return "{\"path\":" + JsonString(gnmi::JoinedPath(prefixText, path)) + ",\"value\":";
}

std::string UpdateJson(const std::string& prefixText, const gnmi::Update& update) {
  return UpdateJsonHead(prefixText, update.has_path() ? &update.path() : nullptr) + UpdateValueJson(update) + "}";
}

// Begins by closing the "updates" array. The "deletes" array is written even when empty, as [].
std::string NotificationJsonEnd(const std::string& prefixText, std::span<const gnmi::Path> deletes) {
  std::string out = "],\"deletes\":[";
  for (size_t i = 0; i < deletes.size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(gnmi::JoinedPath(prefixText, &deletes[i]));
  }
  out += "]}";
  return out;
}

std::string NotificationJson(const gnmi::Notification& notification) {
  const std::string prefix = gnmi::StrPath(notification.has_prefix() ? &notification.prefix() : nullptr);
  // Without a prefix, prefix() gives protobuf's default instance, whose target is empty, so no
  // "target" key appears.
  std::string out = NotificationJsonBegin(notification.timestamp(), prefix, notification.prefix().target());
  for (int i = 0; i < notification.update_size(); ++i) {
    if (i > 0) out += ',';
    out += UpdateJson(prefix, notification.update(i));
  }
  // Copied because a span needs the paths side by side in memory, while a repeated message field
  // holds pointers to them.
  const std::vector<gnmi::Path> deletes(notification.delete_().begin(), notification.delete_().end());
  return out + NotificationJsonEnd(prefix, deletes);
}

}  // namespace probe
