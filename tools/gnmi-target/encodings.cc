/*
 * Holds the set of encodings a target serves, built from names by Parse and consulted by Check for
 * an encoding number.
 */
#include "tools/gnmi-target/encodings.h"

#include <algorithm>

#include "platform/base/named.h"

namespace gnmitarget {

namespace {

constexpr base::Named<gnmi::Encoding> kWritable[] = {{"json", gnmi::JSON}, {"json_ietf", gnmi::JSON_IETF}, {"proto", gnmi::PROTO}};

}  // namespace

base::Result<Encodings> Encodings::Parse(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (!base::FindNamed(kWritable, name))
      return base::InvalidArgumentError("unknown encoding \"" + name + "\": give json, json_ietf or proto");
  Encodings encodings;
  // Walking the table and not the names fixes the order and drops repeats: proto, json, proto
  // gives JSON, PROTO.
  for (const auto& [name, encoding] : kWritable)
    if (names.empty() || std::find(names.begin(), names.end(), name) != names.end())
      encodings.served_.push_back(encoding);
  return encodings;
}

base::Error Encodings::Check(int encoding) const {
  if (!gnmi::Encoding_IsValid(encoding))
    return base::InvalidArgumentError("unknown encoding " + std::to_string(encoding));
  // A number gNMI defines but the table lacks, such as ASCII, gets this far and is unsupported,
  // not unknown.
  if (std::find(served_.begin(), served_.end(), encoding) == served_.end())
    return base::UnimplementedError("unsupported encoding: " + gnmi::Encoding_Name(encoding));
  return {};
}

}  // namespace gnmitarget
