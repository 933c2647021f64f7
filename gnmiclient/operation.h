#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <string_view>

#include "gnmiclient/client.h"
#include "platform/base/context.h"
#include "platform/base/error.h"
#include "platform/base/queue.h"
#include "platform/gnmi/client.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// The queue a subscription hands its responses to, as they came off the
// wire: one producer (SubscribeErr), which closes it once, and one consumer.
using ResponseQueue = base::Queue<std::shared_ptr<const EncodedSubscribeResponse>>;

// StrVal renders a value: strings and integers as they are, bytes in Base64,
// 32-bit floats in their shortest form (exponent form below 1e-4 and from 1e6
// on, "NaN", "+Inf", "-Inf"), decimals exactly, leaf lists as "[a, b]", JSON
// indented or compacted (internal/jsonText.h), Any in single-line protobuf text form.
// A value with no kind set gives "". Never fails; keeps no state.
std::string StrVal(const TypedValue& val);

// StrTextVal is StrVal of a value of a kind carried as text or bytes
// (IsTextKind), from those bytes: a value read from its wire form renders as
// its message does.
bool IsTextKind(TypedValue::ValueCase kind);
std::string StrTextVal(TypedValue::ValueCase kind, std::string_view text);

// StrUpdateVal renders an Update's older `value` when present (JSON kinds via
// strJSON, BYTES and PROTO in Base64, other kinds as text), else StrVal(val).
std::string StrUpdateVal(const Update& u);

// HasValue: the update carries a value of some kind (`val` with its kind
// set, or the older `value`).
bool HasValue(const Update& u);

// ShownUpdateVal is StrUpdateVal for a reader's terminal: what is not
// printable is escaped (base::EscapeNonPrintable), so a device's text cannot
// drive the terminal or forge a line. Only the line ends of an indented JSON
// value stay; every other value is one line.
std::string ShownUpdateVal(const Update& u);

// ShownVal is ShownUpdateVal of an update without the older `value` whose
// val reads as view (a present one with its kind set), made from the view:
// a string is escaped straight from the wire form, not copied first.
std::string ShownVal(const ValueView& view);

// UpdateText is an update's line after its time and target:
// "<joined path> = <ShownUpdateVal>\n", or "<joined path> (no value)\n" for an
// update without a value, the path escaped as the value is.
std::string UpdateText(std::string_view prefixText, const Update& u);

// UpdateTextHead is UpdateText up to the value: "<joined path> = " when the
// update has a value, else the whole line; UpdateText is the head, the shown
// value and "\n". A writer that has the value apart hands the pieces on
// without copying a large value into its line.
std::string UpdateTextHead(std::string_view prefixText, const Path* path, bool hasValue);

// DeleteText is a deleted path's line after its time and target:
// "Deleted <joined path>\n", the path escaped as UpdateText escapes it.
std::string DeleteText(std::string_view prefixText, const Path& path);

// SubscriptionLineLead is what each subscription line of a notification
// starts with: "[<RFC 3339 UTC time>] <(target) >", the target escaped.
std::string SubscriptionLineLead(int64_t timestamp, std::string_view target);

// SubscriptionLines are a notification's subscription lines:
// SubscriptionLineLead + UpdateText per update, then the lead + DeleteText per
// delete.
std::string SubscriptionLines(const Notification& n);

// LogSubscribeResponse writes a notification's SubscriptionLines to `out` in
// one write. Errors: "initial sync failed" for a false sync response, the
// target's own message for an error response. Write errors are ignored.
base::Error LogSubscribeResponse(const SubscribeResponse& response, int out = STDOUT_FILENO);

// SubscribeErr runs one subscription on the caller's thread: it opens the
// stream, sends NewSubscribeRequest(subscribeOptions) and puts every response
// into respChan in arrival order, waiting while the queue is full. In "poll"
// mode, after each sync response it writes "Press ENTER to send a poll request: "
// to `out`, reads one line from `in` (end of input and errors count as a line)
// and sends a poll; with a PollQuietInterval, a round without a sync response
// also ends once nothing has come for that long. In "once" mode it half-closes the stream after the request,
// since some targets end a once stream only then. It returns when the target ends the stream (no error), or
// with the error of opening, building, sending or receiving, unchanged. On
// every way out it closes respChan, then cancels the stream.
base::Error SubscribeErr(const base::Context& ctx, Client& client, const SubscribeOptions& subscribeOptions,
                         ResponseQueue& respChan, int out = STDOUT_FILENO, int in = STDIN_FILENO);

}  // namespace gnmi
