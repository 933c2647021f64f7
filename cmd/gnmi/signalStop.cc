/*
 * Turns SIGINT and SIGTERM into bytes on a pipe that a watcher thread reads, so the stop callback
 * runs on an ordinary thread, free of a signal handler's limits. The destructor sends a different
 * byte down the same pipe to release that thread, then joins it. The pipe is global because a
 * handler receives no context of its own.
 */
#include "cmd/gnmi/signalStop.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/base/writeAll.h"

namespace probe {

namespace {

constexpr char kSignalled = 1;
constexpr char kEnded = 0;

int signalPipe[2] = {-1, -1};

void onSignal(int) {
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &kSignalled, 1);
}

// The next byte of the pipe (kEnded when it fails); none when none comes
// within timeoutMs (-1: no limit).
std::optional<char> next(int timeoutMs) {
  pollfd fd = {signalPipe[0], POLLIN, 0};
  for (;;) {
    const int n = ::poll(&fd, 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return std::nullopt;
    if (n < 0) return kEnded;
    char byte = kEnded;
    const ssize_t got = ::read(signalPipe[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1 ? byte : kEnded;
  }
}

}  // namespace

SignalStop::SignalStop(std::function<void()> stop, std::chrono::milliseconds grace)
    : stop_(std::move(stop)), grace_(grace) {
  if (::pipe(signalPipe) != 0) return;
  ok_ = true;
  watcher_ = std::thread([this] { watch(); });
  // Installed only once the pipe exists, so the handler has a descriptor to write to.
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

SignalStop::~SignalStop() {
  if (!ok_) return;
  struct sigaction action {};
  // Default handling returns before the descriptors close, so a later signal ends the process
  // instead of writing to a closed pipe.
  action.sa_handler = SIG_DFL;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  (void)base::WriteAll(signalPipe[1], std::string_view(&kEnded, 1));  // a pipe of our own, never full
  watcher_.join();
  for (int& fd : signalPipe) {
    ::close(fd);
    fd = -1;
  }
}

void SignalStop::watch() {
  // kEnded here means the run finished unsignalled, and stop is not called.
  if (next(-1) != kSignalled) return;
  stop_();
  // Not ended in time, or signalled again.
  if (next(static_cast<int>(grace_.count())) != kEnded) std::_Exit(0);
}

}  // namespace probe
