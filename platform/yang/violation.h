#pragma once

#include <string>
#include <vector>

#include "platform/base/error.h"

namespace yang {

// One thing wrong with data against its model: where, as a data path with
// keys ("/interfaces/interface[name=eth0]/config/mtu"), and what, in words a
// network engineer reads ("9999999 is outside the range 68..65535 of type
// uint16"). Text() is "<path>: <reason>".
struct Violation {
  std::string path;
  std::string reason;
  std::string Text() const { return path + ": " + reason; }
  friend bool operator==(const Violation&, const Violation&) = default;
};

// Every violation found, in the order found (document order).
using Violations = std::vector<Violation>;

// One kInvalidArgument error whose message joins the violations' texts with
// "; "; the empty Error when there are none.
base::Error ViolationsError(const Violations& violations);

}  // namespace yang
