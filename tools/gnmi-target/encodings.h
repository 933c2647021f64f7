#pragma once

#include <string>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmitarget {

// The encodings a target serves: all or some of the three it can write
// (JSON, JSON_IETF, PROTO), so it can play a device that refuses some.
class Encodings {
 public:
  // From the names "json", "json_ietf" and "proto"; none: all three.
  // InvalidArgument for any other name.
  static base::Result<Encodings> Parse(const std::vector<std::string>& names);

  // In the order JSON, JSON_IETF, PROTO, for Capabilities.
  const std::vector<gnmi::Encoding>& served() const { return served_; }

  // Empty for a served encoding; Unimplemented "unsupported encoding: NAME"
  // for one it does not serve, InvalidArgument for a number gNMI does not define.
  base::Error Check(int encoding) const;

 private:
  std::vector<gnmi::Encoding> served_;
};

}  // namespace gnmitarget
