#pragma once

#include "cmd/gnmi/connection.h"
#include "platform/base/error.h"

namespace probe {

// Reports the error of a call to the device on standard error (ReportError),
// with a hint where its text makes the way out likely: an error that names
// an encoding gets the encodings the device offers (asked with Capabilities)
// and the --encoding to try; "certificate verify failed" names --ca-file.
void ReportCallError(const Connection& connection, const base::Error& err);

}  // namespace probe
