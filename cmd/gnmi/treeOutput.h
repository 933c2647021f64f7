#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmd/gnmi/output.h"
#include "platform/base/context.h"
#include "platform/gnmi/encodedGetResponse.h"
#include "platform/gnmi/gnmi.pb.h"

namespace probe {

// get --format tree: sends request, decodes every update of the answer into
// one data tree of the full OpenConfig catalogue (any path, subtrees and
// leaves, every value kind a device sends) and prints the tree as indented
// RFC 7951 JSON to sink. An update that does not fit the model is
// left out and reported on standard error, once, as "<path>: <reason>" with
// the path in path text; then a summary says how many updates were decoded
// and refused, with the first reasons. Returns the exit status: 0 when every
// update was stored, 1 when one was refused or the call failed.
int PrintAnswerTree(const base::Context& ctx, const std::shared_ptr<gnmi::GetRequest>& request,
                    const OutputSink& sink);

// The decoding step of PrintAnswerTree: the tree of answer as indented RFC
// 7951 JSON (no line end), the texts to report (each refused update's
// violations, then the summary) and whether every update was stored.
struct AnswerTree {
  std::string json;
  std::vector<std::string> errors;
  bool complete = true;
};
AnswerTree DecodeAnswerTree(const gnmi::EncodedGetResponse& answer);

}  // namespace probe
