#include "cmd/gnmi/telemetryModule.h"
#include "cmd/gnmi/telemetrySinks.h"

extern "C" const probe::TelemetryModule* gnmi_telemetry_module() {
  static constexpr probe::TelemetryModule kModule{
      .open = [](const probe::TelemetrySettings& settings) -> base::Result<std::unique_ptr<probe::TelemetryOutputs>> {
        auto sinks = probe::TelemetrySinks::Start(settings);
        if (!sinks.ok()) return sinks.error();
        return std::unique_ptr<probe::TelemetryOutputs>(std::move(*sinks));
      },
      .collect = probe::RunCollector,
  };
  return &kModule;
}
