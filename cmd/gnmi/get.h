#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi get PATH...: one GetRequest, the answer shown as text (PATH = VALUE per
// update, "Deleted PATH" per delete), json (one object per notification per
// line) or tree (decoded into the OpenConfig catalogue's data tree, printed
// as RFC 7951 JSON: treeOutput.h). Status 0 when the call succeeded and every
// update was shown (for tree: decoded); 1 when the call failed or an update
// did not fit the model.
std::unique_ptr<Subcommand> MakeGet();

}  // namespace probe
