#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi get PATH...: one GetRequest through the gNMI transport, the answer
// printed from its wire form (answerOutput.h) as text, json or prototext, or
// decoded into the OpenConfig catalogue's data tree and printed as RFC 7951
// JSON (tree: treeOutput.h).
// Status 0 when the call succeeded and every update was shown (for tree:
// decoded), an empty answer included (said on standard error); 1 when the
// call failed, an update did not decode or the answer could not be written.
std::unique_ptr<Subcommand> MakeGet();

}  // namespace probe
