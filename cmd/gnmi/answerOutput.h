#pragma once

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "platform/base/result.h"
#include "platform/gnmi/encodedGetResponse.h"
#include "platform/gnmi/encodedSubscribeResponse.h"

namespace probe {

// Answers written to a sink as they are read from their encoding, one update
// at a time and each value from its wire form, so that memory follows the
// largest value and not the answer.

// A Get answer: text ("PATH = VALUE" per update as the subscription lines
// show it, then "Deleted PATH" per delete), json (NotificationJson, one line
// per notification) or prototext (the GetResponse in protobuf text form).
// The value is the number of updates and deletes written; an answer damaged
// part-way is an error after what came before the damage.
base::Result<size_t> WriteGetAnswer(const gnmi::EncodedGetResponse& answer, OutputFormat format,
                                    const OutputSink& sink);

// A subscription's notification (response.OneNotification()): text, its
// SubscriptionLines; json, its NotificationJson and a line end. The errors
// as WriteGetAnswer's.
base::Error WriteSubscribeNotification(const gnmi::EncodedSubscribeResponse& response, OutputFormat format,
                                       const OutputSink& sink);

}  // namespace probe
