#pragma once

namespace gnmi {

// Stops the gRPC runtime from writing its own log lines to standard error.
// The probe's standard error carries only its records; every failure the
// runtime would log also comes back as the failing call's status.
void SilenceGrpcLogging();

}  // namespace gnmi
