#include "cmd/gnmi/jsonOutput.h"

#include <simdjson.h>

#include <cmath>

#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "platform/base/number.h"
#include "platform/base/rfc3339.h"
#include "platform/base/slashPath.h"
#include "platform/base/utf8.h"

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

std::string joined(const std::string& prefix, const gnmi::Path* path) {
  return base::CleanSlashPath(prefix + "/" + gnmi::StrPath(path));
}

}  // namespace

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.front());
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      base::Rune rune = base::DecodeRune(text);
      out += rune.valid ? std::string(text.substr(0, rune.length)) : "\xef\xbf\xbd";
      text.remove_prefix(rune.length);
      continue;
    }
    text.remove_prefix(1);
  }
  out += '"';
  return out;
}

std::string UpdateValueJson(const gnmi::Update& update) {
  // The older `value` is deprecated in the protocol, yet devices still send it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const bool older = update.has_value();
#pragma GCC diagnostic pop
  if (older || !update.has_val()) return JsonString(gnmi::StrUpdateVal(update));
  const gnmi::TypedValue& val = update.val();
  switch (val.value_case()) {
    case gnmi::TypedValue::kIntVal:
      return std::to_string(val.int_val());
    case gnmi::TypedValue::kUintVal:
      return std::to_string(val.uint_val());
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

std::string NotificationJson(const gnmi::Notification& notification) {
  const std::string prefix = gnmi::StrPath(notification.has_prefix() ? &notification.prefix() : nullptr);
  std::string out = "{\"timestamp\":" + std::to_string(notification.timestamp());
  out += ",\"time\":" + JsonString(base::FormatRFC3339NanoUTC(notification.timestamp()));
  out += ",\"prefix\":" + JsonString(prefix);
  if (!notification.prefix().target().empty()) out += ",\"target\":" + JsonString(notification.prefix().target());
  out += ",\"updates\":[";
  for (int i = 0; i < notification.update_size(); ++i) {
    const gnmi::Update& update = notification.update(i);
    if (i > 0) out += ',';
    out += "{\"path\":" + JsonString(joined(prefix, update.has_path() ? &update.path() : nullptr));
    out += ",\"value\":" + UpdateValueJson(update) + "}";
  }
  out += "],\"deletes\":[";
  for (int i = 0; i < notification.delete__size(); ++i) {
    if (i > 0) out += ',';
    out += JsonString(joined(prefix, &notification.delete_(i)));
  }
  out += "]}";
  return out;
}

}  // namespace probe
