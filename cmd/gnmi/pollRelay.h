#pragma once

#include <functional>
#include <thread>

namespace probe {

// Stands between a poll subscription and the terminal: each prompt the
// subscription writes to promptFd() is shown on promptOut (or dropped, when
// promptOut is -1) and answered on answerFd() with a line of standard input;
// at the end of input endOfInput is called instead, once every round asked
// for has been received.
class PollRelay {
 public:
  PollRelay(int promptOut, std::function<void()> endOfInput);
  ~PollRelay();
  PollRelay(const PollRelay&) = delete;
  PollRelay& operator=(const PollRelay&) = delete;

  bool ok() const { return ok_; }
  int promptFd() const { return prompts_[1]; }
  int answerFd() const { return answers_[0]; }
  // Ends the relay, and with it a wait of the subscription for an answer. Any thread.
  void Stop();

 private:
  void relay();
  void answer();
  bool readLine();

  const int promptOut_;
  std::function<void()> endOfInput_;
  int prompts_[2] = {-1, -1}, answers_[2] = {-1, -1}, done_[2] = {-1, -1};
  bool ok_ = true;
  std::thread thread_;
};

}  // namespace probe
