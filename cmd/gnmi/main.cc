#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/settings.h"
#include "cmd/gnmi/startup.h"
#include "platform/base/secretMemory.h"
#include "platform/gnmi/quietLogging.h"

namespace {

// A password typed on the command line stays in /proc/PID/cmdline, which
// every user may read, for as long as the process runs: blank it there once
// it has been copied. (Options after "--" are no options.)
void blankPasswordArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return;
    if (arg == "--password" && i + 1 < argc) {
      ++i;
      std::memset(argv[i], 0, std::strlen(argv[i]));
    } else if (arg.starts_with("--password=")) {
      std::memset(argv[i] + 11, 0, arg.size() - 11);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  probe::RunStartup();
  std::vector<std::string> args(argv, argv + argc);
  blankPasswordArguments(argc, argv);
  auto command = probe::ParseSettings(args);
  for (std::string& arg : args) base::WipeSecret(arg);
  if (!command.ok()) {
    probe::ReportError(command.error().message(), logging::Text::kOwn);
    return 2;
  }
  if (command->print) {
    std::fputs(command->print->c_str(), stdout);
    return 0;
  }
  gnmi::SilenceGrpcLogging();
  return command->subcommand->Run(command->connection);
}
