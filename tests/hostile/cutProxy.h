#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace hostile {

// A TCP relay in front of a target that breaks the target's answer in the
// middle: once `after` bytes have gone from the target to the client, it
// either resets both connections (kReset) or stops relaying and holds them
// open (kStall). Serves on 127.0.0.1 with a free port, one client connection
// at a time, until destroyed.
class CutProxy {
 public:
  enum class Cut { kReset, kStall };
  CutProxy(std::string upstreamAddress, size_t after, Cut cut);
  ~CutProxy();
  CutProxy(const CutProxy&) = delete;
  CutProxy& operator=(const CutProxy&) = delete;

  std::string address() const;  // "127.0.0.1:<port>"; empty when it could not listen

 private:
  void serve();
  void relay(int client);

  const std::string upstream_;
  const size_t after_;
  const Cut cut_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace hostile
