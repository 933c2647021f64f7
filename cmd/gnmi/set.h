#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/subcommand.h"
#include "platform/base/result.h"
#include "platform/gnmi/encodedSetResponse.h"
#include "platform/gnmi/gnmi.pb.h"

namespace probe {

// gnmi set: one SetRequest from --delete PATH, --replace PATH=VALUE and
// --update PATH=VALUE (VALUE: JSON text, or @FILE for a file's content; a
// text that is not JSON is a string where the leaf takes one), checked against
// the OpenConfig catalogue before anything is sent (unless --no-validate). Violations: every one on standard error, nothing sent,
// status 1. --dry-run prints the request in protobuf text form instead of
// sending it (--format json: its JSON mapping). Output: one line per result,
// "OP PATH", then the timestamp, or (--format json) one JSON document. A
// failed call, an answer that cannot be written, or an answer that does not
// acknowledge every operation: status 1.
std::unique_ptr<Subcommand> MakeSet();

// The largest @FILE value read.
inline constexpr size_t kSetValueFileLimit = 16 << 20;

// PATH=VALUE split at the first "=" outside brackets and not escaped, so keys
// ("[name=Ethernet1]") stay in the path; an error when there is none.
struct PathValue {
  std::string path, value;
};
base::Result<PathValue> SplitPathValue(std::string_view text);

// The two renderings of an answer, each ending in a line end.
std::string SetResponseText(const gnmi::SetResponse& response);
std::string SetResponseJson(const gnmi::SetResponse& response);

// The same rendering (text, or json) of an answer as it came, written to sink
// one result at a time; the value is UnacknowledgedOperations of request. An
// answer damaged part-way is an error after what came before the damage.
base::Result<std::vector<std::string>> WriteSetAnswer(const gnmi::EncodedSetResponse& response,
                                                      const gnmi::SetRequest& request, OutputFormat format,
                                                      const OutputSink& sink);

// The two renderings of a request that --dry-run prints: protobuf text form,
// or its JSON mapping on one line.
std::string SetRequestText(const gnmi::SetRequest& request);
std::string SetRequestJson(const gnmi::SetRequest& request);

// The operations of request that response does not acknowledge with an
// UpdateResult of their own op and path (joined with each message's prefix),
// as "OP PATH" texts in request order, escaped for a terminal. A result
// acknowledges one operation.
std::vector<std::string> UnacknowledgedOperations(const gnmi::SetRequest& request, const gnmi::SetResponse& response);

}  // namespace probe
