#pragma once

namespace probe {

// The process's one-time initialisation, in its fixed order, on the main
// thread, before the command line is read. A schema document that fails to
// load ends the process with status 2 inside its step.
void RegisterApi();           // the controller CLI API definition
void CreateConsoleLogger();   // at level info
void StartAuxiliaryLogger();  // with its flush task
void LoadInterfacesModel();   // registries, then the schema tree
void LoadFullCatalogue();     // registries, then the schema tree

void RunStartup();

}  // namespace probe
