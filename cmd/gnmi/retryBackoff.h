#pragma once

#include <algorithm>
#include <chrono>

namespace probe {

// The waits of --retry between one target's attempts at its stream: kFirst
// before the first new attempt, twice as long before each next one, at most
// kLast. Only a stream that stayed up as long as the longest wait starts them
// again: a device that fails right after answering is then asked no more
// often than one that never answers, and one whose streams last is asked at
// most once per kLast.
class RetryBackoff {
 public:
  static constexpr std::chrono::milliseconds kFirst{250};
  static constexpr std::chrono::milliseconds kLast{30000};

  // The wait before the next attempt, after one whose stream was up for `up`.
  std::chrono::milliseconds After(std::chrono::steady_clock::duration up) {
    if (up >= kLast) next_ = kFirst;
    const std::chrono::milliseconds wait = next_;
    next_ = std::min(next_ * 2, kLast);
    return wait;
  }

 private:
  std::chrono::milliseconds next_ = kFirst;
};

}  // namespace probe
