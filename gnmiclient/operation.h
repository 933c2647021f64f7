#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "gnmiclient/client.h"
#include "platform/base/context.h"
#include "platform/base/error.h"
#include "platform/base/queue.h"
#include "platform/gnmi/client.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// The queue a subscription hands its responses to: one producer (SubscribeErr),
// which closes it once, and one consumer.
using ResponseQueue = base::Queue<std::shared_ptr<SubscribeResponse>>;

// StrVal renders a value: strings and integers as they are, bytes in Base64,
// 32-bit floats in their shortest form (exponent form below 1e-4 and from 1e6
// on, "NaN", "+Inf", "-Inf"), decimals exactly, leaf lists as "[a, b]", JSON
// indented or compacted (internal/jsonText.h), Any in single-line protobuf text form.
// A value with no kind set gives "". Never fails; keeps no state.
std::string StrVal(const TypedValue& val);

// StrUpdateVal renders an Update's older `value` when present (JSON kinds via
// strJSON, BYTES and PROTO in Base64, other kinds as text), else StrVal(val).
std::string StrUpdateVal(const Update& u);

// LogSubscribeResponse writes a notification to `out`, one write per line:
// "[<RFC 3339 UTC time>] <(target) ><joined path> = <value>\n" per update, then
// "[<time>] <(target) >Deleted <joined path>\n" per delete. Errors: "initial
// sync failed" for a false sync response, the target's own message for an
// error response. Write errors are ignored.
base::Error LogSubscribeResponse(const SubscribeResponse& response, int out = STDOUT_FILENO);

// SubscribeErr runs one subscription on the caller's thread: it opens the
// stream, sends NewSubscribeRequest(subscribeOptions) and puts every response
// into respChan in arrival order, waiting while the queue is full. In "poll"
// mode, after each sync response it writes "Press ENTER to send a poll request: "
// to `out`, reads one line from `in` (end of input and errors count as a line)
// and sends a poll. It returns when the target ends the stream (no error), or
// with the error of opening, building, sending or receiving, unchanged. On
// every way out it closes respChan, then cancels the stream.
base::Error SubscribeErr(const base::Context& ctx, Client& client, const SubscribeOptions& subscribeOptions,
                         ResponseQueue& respChan, int out = STDOUT_FILENO, int in = STDIN_FILENO);

}  // namespace gnmi
