#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/gnmi/connectionHint.h"
#include "cmd/gnmi/debugOutput.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/settings.h"
#include "cmd/gnmi/startup.h"
#include "platform/base/secretMemory.h"
#include "platform/gnmi/quietLogging.h"
#include "platform/log/console.h"
#include "platform/log/redaction.h"
#include "platform/log/standardError.h"

namespace {

// A descriptor 0-2 that the caller closed would go to the first file opened
// (an event descriptor of gRPC, a socket), and output meant for the terminal
// would reach it: each closed one is held by /dev/null instead. The shared
// libraries' initialisers already open descriptors, so this runs before
// them, from the executable's pre-initialisation array.
void reserveStandardDescriptors(int, char**, char**) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) _exit(2);
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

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

__attribute__((section(".preinit_array"), used)) static void (*const kReserveStandardDescriptors)(
    int, char**, char**) = reserveStandardDescriptors;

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
  if (command->debug) {
    probe::EnableDebugOutput();
    logging::WriteStderr(logging::Redacted(command->debugSettings));
  }
  for (const std::string& warning : command->warnings) logging::Console().Warn(warning);
  probe::SetErrorHint([connection = command->connection](std::string_view message) {
    return probe::ConnectionHint(connection, message);
  });
  return command->subcommand->RunAcross(command->inventory);
}
