#pragma once

#include <string_view>

#include "platform/base/error.h"

namespace gnmi {

// CheckMetadata says whether gRPC can carry one header of call metadata. gRPC
// aborts the process on a header it cannot carry, so every header is checked
// here before it is handed over. A name must be non-empty and hold only
// 0-9 a-z _ . -; the value of a name not ending in "-bin" only printable ASCII
// (0x20-0x7E). The error (kInvalidArgument) names the header, never its value:
//   "metadata name %q holds a character gRPC cannot carry (only 0-9 a-z _ . -)"
//   "metadata %q holds a byte gRPC cannot carry (only printable ASCII)"
base::Error CheckMetadata(std::string_view name, std::string_view value);

}  // namespace gnmi
