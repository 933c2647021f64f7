#pragma once

#include <any>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/base/error.h"
#include "platform/base/uuid.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaNode.h"
#include "platform/yang/setNode.h"

namespace nucleus {

class SouthboundInterface;
class Transport;

// How to reach and log in to one device.
struct DeviceConfig {
  base::Uuid Uuid;
  std::string Address;   // gNMI target, host:port
  std::string Username;  // sent as call metadata
  std::string Password;  // sent as call metadata; never logged
};

// Stores one value at a path below a data-tree root. The root is a std::any
// holding std::shared_ptr<yang::GeneratedRecord>; the value a std::any holding
// `const gnmi::TypedValue*` (nullptr when the update carried none).
using SetNodeFunc = std::function<base::Error(const yang::SchemaNode& schema, const std::any& root,
                                              const gnmi::Path& path, const std::any& value,
                                              std::span<const yang::SetNodeOption> options)>;

// A device record is a value: copying it copies Config and shares the data
// tree, the southbound interface and the transport, so decoding through any
// copy changes the one tree every copy sees.
struct Device {
  std::shared_ptr<yang::GeneratedRecord> Device;  // root of the device's data tree
  std::shared_ptr<SouthboundInterface> SBI;
  DeviceConfig Config;
  std::shared_ptr<nucleus::Transport> Transport;

  // Decodes a transport response into the shared tree: asks the SBI for its
  // schema first (on every call), then hands response, tree and schema to the
  // transport. Returns the transport's error unchanged.
  base::Error Add(const std::any& response) const;
};

}  // namespace nucleus
