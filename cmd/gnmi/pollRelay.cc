#include "cmd/gnmi/pollRelay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/base/writeAll.h"

namespace probe {

namespace {

// Waits until fd is readable or `done` is; false when done came first.
bool waitReadable(int fd, int done) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {done, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

}  // namespace

PollRelay::PollRelay(int promptOut, std::function<void()> endOfInput)
    : promptOut_(promptOut), endOfInput_(std::move(endOfInput)) {
  if (::pipe(prompts_) != 0 || ::pipe(answers_) != 0 || ::pipe(done_) != 0) ok_ = false;
  if (ok_) thread_ = std::thread([this] { relay(); });
}

PollRelay::~PollRelay() {
  if (thread_.joinable()) {
    Stop();
    thread_.join();
  }
  for (int fd : {prompts_[0], prompts_[1], answers_[0], answers_[1], done_[0], done_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void PollRelay::Stop() { base::WriteAll(done_[1], "x"); }

void PollRelay::relay() {
  answer();
  // The subscription's read of an answer ends: cancelled, its poll fails.
  ::close(answers_[1]);
  answers_[1] = -1;
}

void PollRelay::answer() {
  char buffer[256];
  for (;;) {
    if (!waitReadable(prompts_[0], done_[0])) return;
    const ssize_t n = ::read(prompts_[0], buffer, sizeof buffer);
    if (n <= 0) return;
    if (promptOut_ >= 0) base::WriteAll(promptOut_, std::string_view(buffer, static_cast<size_t>(n)));
    if (!readLine()) {
      endOfInput_();
      return;
    }
    base::WriteAll(answers_[1], "\n");
  }
}

// One line of standard input; false at its end, on an error or when stopped.
bool PollRelay::readLine() {
  for (;;) {
    if (!waitReadable(STDIN_FILENO, done_[0])) return false;
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
  }
}

}  // namespace probe
