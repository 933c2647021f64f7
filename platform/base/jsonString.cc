/*
 * Collects the pieces from WriteJsonString behind whatever out already holds.
 */
#include "platform/base/jsonString.h"

namespace base {

void AppendJsonString(std::string& out, std::string_view text) {
  WriteJsonString(text, BackspaceFormFeed::kUnicode, [&](std::string_view piece) { out += piece; });
}

}  // namespace base
