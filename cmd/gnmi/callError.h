#pragma once

#include <span>

#include "cmd/gnmi/connection.h"
#include "platform/base/error.h"

namespace probe {

// The encodings a subcommand takes, its default first.
inline constexpr gnmi::Encoding kAskedEncodings[] = {gnmi::PROTO, gnmi::JSON_IETF, gnmi::JSON, gnmi::ASCII,
                                                     gnmi::BYTES};

// Reports the error of a call to the device on standard error (ReportError),
// with a hint where its text makes the way out likely: an error that names
// an encoding gets the encodings the device offers (asked with Capabilities)
// and the first of `takes` to try; "certificate verify failed" names
// --ca-file; a message over the size limit names --max-message-size.
void ReportCallError(const Connection& connection, const base::Error& err,
                     std::span<const gnmi::Encoding> takes = kAskedEncodings);

}  // namespace probe
