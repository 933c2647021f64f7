#pragma once

namespace gnmi {

// Stops the gRPC runtime, and the protobuf runtime beneath it, from writing
// their own log lines to standard error. The probe's standard error carries
// only its records; every failure the runtimes would log (a response that does
// not parse, say one with invalid UTF-8 in a string field) also comes back as
// the failing call's status.
void SilenceGrpcLogging();

}  // namespace gnmi
