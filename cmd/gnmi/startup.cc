/*
 * Wraps each library's initialiser in a named step, callable alone or in sequence.
 */
#include "cmd/gnmi/startup.h"

#include "api/proto/registration.h"
#include "generated/arista/yang.h"
#include "generated/openconfig/yang.h"
#include "platform/log/auxiliary.h"
#include "platform/log/console.h"

namespace probe {

void RegisterApi() { cliapi::RegisterCliApi(); }

void CreateConsoleLogger() { logging::InitConsole(); }

void StartAuxiliaryLogger() { logging::InitAuxiliary(); }

void LoadInterfacesModel() { arista::Init(); }

void LoadFullCatalogue() { openconfig::Init(); }

void RunStartup() {
  // Both loggers are set up before the schema loads, so they already exist while the models are
  // read.
  RegisterApi();
  CreateConsoleLogger();
  StartAuxiliaryLogger();
  LoadInterfacesModel();
  LoadFullCatalogue();
}

}  // namespace probe
