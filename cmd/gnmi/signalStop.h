#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace probe {

// While one lives, SIGINT and SIGTERM end the run: the handler only writes to
// a pipe, and a thread reading it calls stop. A run that has not ended within
// grace after (its output blocked by a reader that never reads, say), or is
// signalled again, is ended there and then with status 0, as a signal ends it
// otherwise. One at a time.
class SignalStop {
 public:
  static constexpr std::chrono::milliseconds kGrace{500};
  explicit SignalStop(std::function<void()> stop, std::chrono::milliseconds grace = kGrace);
  ~SignalStop();
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  // False when the pipe could not be made: signals then end the process as by default.
  bool ok() const { return ok_; }

 private:
  void watch();

  std::function<void()> stop_;
  std::chrono::milliseconds grace_;
  bool ok_ = false;
  std::thread watcher_;
};

}  // namespace probe
