#include "tools/gnmi-target/encodings.h"

#include <algorithm>

namespace gnmitarget {

namespace {

struct Writable {
  std::string_view name;
  gnmi::Encoding encoding;
};
constexpr Writable kWritable[] = {{"json", gnmi::JSON}, {"json_ietf", gnmi::JSON_IETF}, {"proto", gnmi::PROTO}};

}  // namespace

base::Result<Encodings> Encodings::Parse(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (std::none_of(std::begin(kWritable), std::end(kWritable), [&](const Writable& w) { return w.name == name; }))
      return base::InvalidArgumentError("unknown encoding \"" + name + "\": give json, json_ietf or proto");
  Encodings encodings;
  for (const Writable& writable : kWritable)
    if (names.empty() || std::find(names.begin(), names.end(), writable.name) != names.end())
      encodings.served_.push_back(writable.encoding);
  return encodings;
}

base::Error Encodings::Check(int encoding) const {
  if (!gnmi::Encoding_IsValid(encoding))
    return base::InvalidArgumentError("unknown encoding " + std::to_string(encoding));
  if (std::find(served_.begin(), served_.end(), encoding) == served_.end())
    return base::UnimplementedError("unsupported encoding: " + gnmi::Encoding_Name(encoding));
  return {};
}

}  // namespace gnmitarget
