#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/result.h"

namespace gnmitarget {

// Acceptor listens on many TCP ports of one host and hands every accepted
// connection (non-blocking, TCP_NODELAY), with the index of the port it came
// in on, to a callback on its one thread, which then owns the descriptor.
// So thousands of listeners cost a socket each and one thread in all.
class Acceptor {
 public:
  using OnConnection = std::function<void(size_t index, int fd)>;

  // Binds and listens on host (an IP address or a name, IPv6 in brackets)
  // at each port, 0 meaning a free one. Unavailable naming the first
  // HOST:PORT it cannot listen on.
  static base::Result<std::unique_ptr<Acceptor>> Listen(const std::string& host, const std::vector<int>& ports);
  ~Acceptor();  // Stop(), then closes the listeners
  Acceptor(const Acceptor&) = delete;
  Acceptor& operator=(const Acceptor&) = delete;

  // The bound port of each index, in the order given.
  const std::vector<int>& ports() const { return ports_; }

  // Starts accepting; once only.
  void Start(OnConnection onConnection);
  // Stops accepting and joins the thread. Idempotent.
  void Stop();

 private:
  Acceptor() = default;
  void run();

  std::vector<int> listeners_, ports_;
  int epoll_ = -1, wake_ = -1;
  OnConnection onConnection_;
  std::thread thread_;
};

}  // namespace gnmitarget
