#include <cstdio>
#include <string>
#include <vector>

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/settings.h"
#include "cmd/gnmi/startup.h"
#include "platform/base/secretMemory.h"
#include "platform/gnmi/quietLogging.h"

int main(int argc, char** argv) {
  probe::RunStartup();
  std::vector<std::string> args(argv, argv + argc);
  auto command = probe::ParseSettings(args);
  for (std::string& arg : args) base::WipeSecret(arg);
  if (!command.ok()) {
    probe::ReportError(command.error().message());
    return 2;
  }
  if (command->print) {
    std::fputs(command->print->c_str(), stdout);
    return 0;
  }
  gnmi::SilenceGrpcLogging();
  return command->subcommand->Run(command->connection);
}
