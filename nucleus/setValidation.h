#pragma once

#include <string>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"

namespace nucleus {

// One reason why a SetRequest does not fit the interfaces model.
struct SetViolation {
  std::string Path;    // the change's full path (prefix, then its own) in path text form
  std::string Reason;  // what is wrong there
};

// ValidateSetRequest checks a SetRequest against the interfaces model before
// it is sent, so that a device never sees a change the model refuses. Every
// replace and update is decoded into a fresh empty Device tree at its full
// path, as ProcessResponse stores a Get answer, and that tree is validated
// (ranges, lengths, patterns, enumeration and identity names, list keys and
// the key leaves they mirror); every delete must name a node of the model.
// Paths whose origin is neither empty nor "openconfig" are outside the model.
// Returns every violation in request order (deletes, replaces, updates), not
// only the first; none when the request fits. Any thread may call it.
std::vector<SetViolation> ValidateSetRequest(const gnmi::SetRequest& request);

}  // namespace nucleus
