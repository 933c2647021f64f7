#pragma once

#include <span>
#include <string>

#include "cmd/gnmi/connection.h"
#include "platform/base/error.h"

namespace probe {

// The encodings a subcommand takes, its default first.
inline constexpr gnmi::Encoding kAskedEncodings[] = {gnmi::PROTO, gnmi::JSON_IETF, gnmi::JSON, gnmi::ASCII,
                                                     gnmi::BYTES};

// The error of a call to the device with a hint where its text makes the
// way out likely: an error that names an encoding gets the encodings the
// device offers (asked with Capabilities) and the first of `takes` to try;
// "certificate verify failed" names --ca-file; a message over the size limit
// names --max-message-size.
std::string CallErrorText(const Connection& connection, const base::Error& err,
                          std::span<const gnmi::Encoding> takes = kAskedEncodings);

// Reports CallErrorText on standard error (ReportError).
void ReportCallError(const Connection& connection, const base::Error& err,
                     std::span<const gnmi::Encoding> takes = kAskedEncodings);

}  // namespace probe
