/*
 * Hands the escaped pieces of a JSON string straight to the output buffer.
 */
#include "platform/yang/internal/jsonOutput.h"

#include "platform/base/jsonString.h"

namespace yang {

void AppendJsonString(Output& out, std::string_view s) {
  base::WriteJsonString(s, base::BackspaceFormFeed::kShort, [&](std::string_view piece) { out.put(piece); });
}

}  // namespace yang
