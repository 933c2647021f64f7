#pragma once

#include <memory>

#include "cmd/gnmi/collectRun.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "platform/base/result.h"

namespace probe {

// The outputs to Prometheus and NATS and the collector, built as a module of
// their own (gnmi-telemetry.so) with the libraries they need: a run maps
// those only when it asks for one of them, not at every start.
struct TelemetryModule {
  base::Result<std::unique_ptr<TelemetryOutputs>> (*open)(const TelemetrySettings& settings);
  int (*collect)(const CollectorRun& run);
};

// The module, loaded at the first call: from the library folder beside the
// program's (as installed, and in the build tree), else from the folder it
// is installed in. An error names the file when it is missing or cannot be
// loaded.
base::Result<const TelemetryModule*> LoadTelemetryModule();

}  // namespace probe

// The module's one entry: its table.
extern "C" const probe::TelemetryModule* gnmi_telemetry_module();
