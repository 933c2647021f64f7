#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// A free TCP port on 127.0.0.1, below the kernel's ephemeral ports, never
// the same one twice in a process.
int FreeLoopbackPort();

// True once something accepts TCP connections on 127.0.0.1:port, within limit.
bool WaitForPort(int port, std::chrono::milliseconds limit);

// A program run in the background for the length of a test: a server the
// code under test talks to, or the command under test itself. Its output
// goes to logFile. Stopped by its process id when destroyed.
class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  BackgroundProcess(const std::vector<std::string>& argv, const std::string& logFile);
  BackgroundProcess(BackgroundProcess&& other) noexcept;
  BackgroundProcess& operator=(BackgroundProcess&& other) noexcept;
  ~BackgroundProcess();

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // SIGTERM, then SIGKILL when it has not ended within limit; its exit status
  // (-1: ended by a signal or not running).
  int Stop(std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Its exit status once it ends by itself within limit (after a signal the
  // test sent, say); -1 when ended by a signal, and when still running, as it
  // is then left.
  int Wait(std::chrono::milliseconds limit);
  // SIGKILL, as a machine's crash would end it.
  void Kill();

 private:
  pid_t pid_ = -1;
};

// The text of file, "" when it cannot be read.
std::string ReadText(const std::string& file);

}  // namespace testsupport
