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
std::string embeddedJson(const std::string& bytes) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(bytes);
  if (parser.parse(padded).error()) return JsonString(bytes);
  std::string compact(bytes.size(), '\0');
  size_t length = 0;
  if (simdjson::minify(bytes.data(), bytes.size(), compact.data(), length)) return JsonString(bytes);
  compact.resize(length);
  return compact;
}

std::string floatJson(float value) {
  if (!std::isfinite(value)) return JsonString(base::FormatFloat(value));
  return base::FormatFloat(value);
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out;
  base::AppendJsonString(out, text);
  return out;
}

std::string UpdateValueJson(const gnmi::Update& update) {
  // The older `value` is deprecated in the protocol, yet devices still send it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const bool older = update.has_value();
#pragma GCC diagnostic pop
  if (!gnmi::HasValue(update)) return "null";
  if (older) return JsonString(gnmi::StrUpdateVal(update));
  const gnmi::TypedValue& val = update.val();
  switch (val.value_case()) {
    // 64-bit integers are strings in RFC 7951: JSON readers hold numbers as doubles.
    case gnmi::TypedValue::kIntVal:
      return JsonString(std::to_string(val.int_val()));
    case gnmi::TypedValue::kUintVal:
      return JsonString(std::to_string(val.uint_val()));
    case gnmi::TypedValue::kBoolVal:
      return val.bool_val() ? "true" : "false";
    case gnmi::TypedValue::kFloatVal:
      return floatJson(val.float_val());
    case gnmi::TypedValue::kJsonVal:
      return embeddedJson(val.json_val());
    case gnmi::TypedValue::kJsonIetfVal:
      return embeddedJson(val.json_ietf_val());
    default:
      return JsonString(gnmi::StrVal(val));
  }
}

std::string NotificationJsonBegin(int64_t timestamp, const std::string& prefixText, std::string_view target) {
  std::string out = "{\"timestamp\":" + std::to_string(timestamp);
  out += ",\"time\":" + JsonString(base::FormatRFC3339NanoUTC(timestamp));
  out += ",\"prefix\":" + JsonString(prefixText);
  if (!target.empty()) out += ",\"target\":" + JsonString(target);
  out += ",\"updates\":[";
  return out;
}

std::string UpdateJson(const std::string& prefixText, const gnmi::Update& update) {
  return "{\"path\":" + JsonString(gnmi::JoinedPath(prefixText, update.has_path() ? &update.path() : nullptr)) +
         ",\"value\":" + UpdateValueJson(update) + "}";
}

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
  std::string out = NotificationJsonBegin(notification.timestamp(), prefix, notification.prefix().target());
  for (int i = 0; i < notification.update_size(); ++i) {
    if (i > 0) out += ',';
    out += UpdateJson(prefix, notification.update(i));
  }
  const std::vector<gnmi::Path> deletes(notification.delete_().begin(), notification.delete_().end());
  return out + NotificationJsonEnd(prefix, deletes);
}

}  // namespace probe
