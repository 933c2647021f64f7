/*
 * Relays one TCP connection at a time between a client and an upstream target and breaks it off
 * after a set number of bytes from the target. The constructor opens the listener and starts a
 * thread running serve, which hands each accepted client to relay. All waits are short polls, so
 * the destructor can set the stop flag and join the thread.
 */
#include "tests/hostile/cutProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace hostile {

namespace {

constexpr int kPollMillis = 50;  // how soon a stopping proxy notices

int connectTo(const std::string& address) {
  const size_t colon = address.rfind(':');
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
  inet_pton(AF_INET, address.substr(0, colon).c_str(), &to.sin_addr);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Closing with a zero linger time sends RST instead of FIN.
void reset(int fd) {
  linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(fd);
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error instead of a SIGPIPE that would end the process.
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

CutProxy::CutProxy(std::string upstreamAddress, size_t after, Cut cut)
    : upstream_(std::move(upstreamAddress)), after_(after), cut_(cut) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  // The port is left at 0 for the system to choose, and getsockname reads the choice back.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
      listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
    if (listener_ >= 0) close(listener_);
    listener_ = -1;
    return;
  }
  port_ = ntohs(at.sin_port);
  // Started last, since serve uses the listener.
  thread_ = std::thread([this] { serve(); });
}

CutProxy::~CutProxy() {
  stopping_ = true;
  // Joined before the listener is closed, because the thread still polls it.
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string CutProxy::address() const { return listener_ >= 0 ? "127.0.0.1:" + std::to_string(port_) : ""; }

void CutProxy::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, kPollMillis) <= 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client >= 0) relay(client);
  }
}

void CutProxy::relay(int client) {
  int target = connectTo(upstream_);
  if (target < 0) return reset(client);
  size_t fromTarget = 0;
  bool stalled = false;
  char buffer[16384];
  while (!stopping_) {
    pollfd fds[2] = {{client, POLLIN, 0}, {target, static_cast<short>(stalled ? 0 : POLLIN), 0}};
    if (poll(fds, 2, kPollMillis) <= 0) continue;
    if (fds[0].revents != 0) {
      ssize_t n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      // A stalled relay swallows what the client sends, so the client's
      // writes never block and only the answer is missing.
      if (!stalled && !writeAll(target, buffer, static_cast<size_t>(n))) break;
    }
    if (fds[1].revents != 0) {
      const size_t room = after_ - fromTarget;
      // Never reads past the cut: with 262144 bytes allowed and 262000 passed on, at most 144 more
      // are taken.
      ssize_t n = recv(target, buffer, std::min(sizeof buffer, room), 0);
      if (n <= 0 || !writeAll(client, buffer, static_cast<size_t>(n))) break;
      fromTarget += static_cast<size_t>(n);
      if (fromTarget < after_) continue;
      if (cut_ == Cut::kReset) break;
      stalled = true;
    }
  }
  reset(client);
  reset(target);
}

}  // namespace hostile
