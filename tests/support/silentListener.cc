/*
 * Opens a loopback socket on a port the kernel picks and runs a thread that accepts connections,
 * counts them and holds them open without reading or writing.
 */
#include "tests/support/silentListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport {

SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // Without a port there is no test to run.
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 64) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    std::abort();
  port_ = ntohs(address.sin_port);
  accepter_ = std::thread([this] {
    while (!stop_) {
      // The 50 ms timeout bounds how long the destructor waits for the thread to notice stop_.
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client >= 0) {
        ++accepted_;
        clients_.push_back(client);
      }
    }
  });
}

SilentListener::~SilentListener() {
  stop_ = true;
  // Joining first matters: the thread uses fd_ and appends to clients_ without a lock.
  accepter_.join();
  for (int client : clients_) ::close(client);
  ::close(fd_);
}

}  // namespace testsupport
