#pragma once

#include <string>

#include "platform/yang/violation.h"

namespace nucleus {

// A violation whose path is said once: the data tree's path errors begin
// with the path they concern, and a violation made of one names that path
// twice ("/a/b: /a/b: no such node in the model"); the repeat is dropped.
yang::Violation SaidOnce(yang::Violation violation);

}  // namespace nucleus
