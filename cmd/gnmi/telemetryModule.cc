#include "cmd/gnmi/telemetryModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace probe {

namespace {

// GNMI_TELEMETRY_MODULE: the module's path relative to the program's folder;
// GNMI_TELEMETRY_MODULE_INSTALLED: where `make install` puts it.
std::filesystem::path besideProgram() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  return program.parent_path() / GNMI_TELEMETRY_MODULE;
}

base::Result<const TelemetryModule*> load() {
  const std::filesystem::path beside = besideProgram();
  std::error_code failed;
  std::filesystem::path path = beside;
  if (path.empty() || !std::filesystem::exists(path, failed)) path = GNMI_TELEMETRY_MODULE_INSTALLED;
  if (!std::filesystem::exists(path, failed)) {
    return base::FailedPreconditionError("the telemetry module is not installed (" +
                                         (beside.empty() ? std::string() : beside.lexically_normal().string() + ", ") +
                                         path.string() + "): --prometheus, --nats and collect need it");
  }
  // Never unloaded: what it made may live until the process ends.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return base::FailedPreconditionError("cannot load the telemetry module: " + std::string(dlerror()));
  auto entry = reinterpret_cast<decltype(&gnmi_telemetry_module)>(dlsym(module, "gnmi_telemetry_module"));
  if (entry == nullptr) {
    return base::FailedPreconditionError("cannot load the telemetry module: " + path.string() +
                                         " has no gnmi_telemetry_module");
  }
  return entry();
}

}  // namespace

base::Result<const TelemetryModule*> LoadTelemetryModule() {
  static const base::Result<const TelemetryModule*> loaded = load();
  return loaded;
}

TelemetryOutputs::~TelemetryOutputs() = default;

base::Result<std::unique_ptr<TelemetryOutputs>> TelemetryOutputs::Open(const TelemetrySettings& settings) {
  if (settings.prometheus.empty() && !settings.nats) return std::make_unique<TelemetryOutputs>();
  auto module = LoadTelemetryModule();
  if (!module.ok()) return module.error();
  return (*module)->open(settings);
}

}  // namespace probe
