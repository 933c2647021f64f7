#pragma once

#include <string>

#include "platform/gnmi/gnmi.pb.h"

namespace yang {

// ProtoPathText renders a gNMI path on one line in protobuf text form, fields in
// field-number order and keys in byte order:
// element:"a" origin:"o" elem:{name:"interface" key:{key:"name" value:"eth0"}} target:"t"
std::string ProtoPathText(const gnmi::Path& path);

}  // namespace yang
