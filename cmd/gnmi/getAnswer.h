#pragma once

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "platform/base/result.h"
#include "platform/gnmi/encodedGetResponse.h"

namespace probe {

// Writes a Get answer to sink as it is read from its encoding, one update at
// a time, so that memory follows the largest update and not the answer:
// text ("PATH = VALUE" per update as the subscription lines show it, then
// "Deleted PATH" per delete), json (NotificationJson, one line per
// notification) or prototext (the GetResponse in protobuf text form). The
// value is the number of updates and deletes written; an answer damaged
// part-way is an error after what came before the damage.
base::Result<size_t> WriteGetAnswer(const gnmi::EncodedGetResponse& answer, OutputFormat format,
                                    const OutputSink& sink);

}  // namespace probe
