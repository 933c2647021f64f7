// Set-node into the interfaces model's Device with arbitrary paths and typed
// values, several updates to one tree per input, the way a Get response is
// stored. The first byte chooses the options (bit 1 CreateMissingNodes, bit 2
// TolerateJsonDeviations) and, by its low bit, the form of the rest:
//  - even: a serialized gnmi::Notification whose updates are applied in order;
//  - odd: lines "<path text>\t<kind><value>", the path split and parsed as the
//    toolkit does, kind one of s i u b f d j J a y n (string, int, uint, bool,
//    float, decimal "digits/precision", json, json_ietf, ascii, bytes, none).
// The tree is validated after the last update.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "gnmiclient/path.h"
#include "platform/yang/setNode.h"

namespace {

struct TextUpdate {
  gnmi::Path path;
  std::optional<gnmi::TypedValue> value;
};

std::optional<gnmi::TypedValue> parseValue(std::string_view text) {
  if (text.empty() || text[0] == 'n') return std::nullopt;
  const char kind = text[0];
  const std::string value(text.substr(1));
  gnmi::TypedValue typed;
  switch (kind) {
    case 's': typed.set_string_val(value); break;
    case 'i': typed.set_int_val(std::strtoll(value.c_str(), nullptr, 10)); break;
    case 'u': typed.set_uint_val(std::strtoull(value.c_str(), nullptr, 10)); break;
    case 'b': typed.set_bool_val(value == "true"); break;
    case 'f': typed.set_float_val(std::strtof(value.c_str(), nullptr)); break;
    case 'd': {
      char* slash = nullptr;
      typed.mutable_decimal_val()->set_digits(std::strtoll(value.c_str(), &slash, 10));
      if (*slash == '/') typed.mutable_decimal_val()->set_precision(std::strtoul(slash + 1, nullptr, 10));
      break;
    }
    case 'j': typed.set_json_val(value); break;
    case 'J': typed.set_json_ietf_val(value); break;
    case 'a': typed.set_ascii_val(value); break;
    case 'y': typed.set_bytes_val(value); break;
    default: typed.set_string_val(std::string(text)); break;
  }
  return typed;
}

std::vector<TextUpdate> parseLines(std::string_view text) {
  std::vector<TextUpdate> updates;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t tab = std::min(line.find('\t'), line.size());
    base::Result<gnmi::Path> path = gnmi::ParseGNMIElements(gnmi::SplitPath(line.substr(0, tab)));
    if (!path.ok()) continue;
    updates.push_back({std::move(*path), parseValue(line.substr(std::min(tab + 1, line.size())))});
  }
  return updates;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Invalid UTF-8 in string fields is an ordinary parse failure here, not news.
  google::protobuf::SetLogHandler(nullptr);
  arista::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<yang::SetNodeOption> options;
  if ((data[0] & 2) != 0) options.push_back(yang::SetNodeOption::CreateMissingNodes);
  if ((data[0] & 4) != 0) options.push_back(yang::SetNodeOption::TolerateJsonDeviations);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

  const yang::SchemaNode& rootSchema = *arista::SchemaTree()->Find("Device");
  arista::Device device;
  if ((data[0] & 1) == 0) {
    gnmi::Notification notification;
    if (!notification.ParseFromArray(rest.data(), static_cast<int>(rest.size()))) return 0;
    for (const gnmi::Update& update : notification.update()) {
      if (yang::SetNode(rootSchema, device, update.path(), update.has_val() ? &update.val() : nullptr, options))
        break;
    }
  } else {
    for (const TextUpdate& update : parseLines(rest)) {
      if (yang::SetNode(rootSchema, device, update.path, update.value ? &*update.value : nullptr, options)) break;
    }
  }
  (void)device.Validate({});
  return 0;
}
