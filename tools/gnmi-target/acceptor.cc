/*
 * Accepts TCP connections for many ports on a single thread with epoll. Listen resolves the host,
 * opens one non-blocking listener per port and registers it in the epoll set under its index,
 * beside an eventfd under kWakeTag. Start stores the callback and launches run, which accepts from
 * whichever listener is readable and passes on index and descriptor. Stop writes to the eventfd,
 * which makes run return; the destructor does this before it closes descriptors the thread uses.
 */
#include "tools/gnmi-target/acceptor.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace gnmitarget {

namespace {

// The epoll tag of the wake-up descriptor; listeners are tagged with their index.
constexpr uint64_t kWakeTag = UINT64_MAX;
// How long accepting pauses when the process is out of descriptors, which
// leaves the listener readable.
constexpr auto kOutOfDescriptorsPause = std::chrono::milliseconds(10);

// Asks the kernel, because a listener given port 0 gets its real number only at bind. Gives 0 when
// the address cannot be read.
int boundPort(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

base::Result<int> listenOn(const addrinfo& at, int port) {
  sockaddr_storage address{};
  std::memcpy(&address, at.ai_addr, at.ai_addrlen);
  if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
  else reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
  // Non-blocking, so that run's accept loop ends with EAGAIN once the queue is empty instead of
  // hanging on one listener.
  int fd = socket(at.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::UnavailableError(std::strerror(errno));
  // A given port may still hold connections of an earlier run in TIME_WAIT.
  // Not for port 0: the kernel's search for a free port is much slower with it.
  int on = 1;
  if (port != 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), at.ai_addrlen) != 0 || listen(fd, SOMAXCONN) != 0) {
    // Taken before close, which may overwrite errno.
    std::string why = std::strerror(errno);
    close(fd);
    return base::UnavailableError(why);
  }
  return fd;
}

}  // namespace

base::Result<std::unique_ptr<Acceptor>> Acceptor::Listen(const std::string& host, const std::vector<int>& ports) {
  // getaddrinfo wants IPv6 without brackets: "[::1]" has 5 characters, so substr(1, 3) gives
  // "::1".
  std::string name = host.size() > 1 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  if (int err = getaddrinfo(name.c_str(), nullptr, &hints, &found); err != 0)
    return base::UnavailableError("cannot listen on " + host + ": " + gai_strerror(err));
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> resolved(found, freeaddrinfo);

  std::unique_ptr<Acceptor> acceptor(new Acceptor());
  acceptor->epoll_ = epoll_create1(EPOLL_CLOEXEC);
  acceptor->wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // From here on an early return destroys the acceptor, whose destructor closes what was opened so
  // far and skips descriptors still at -1.
  if (acceptor->epoll_ < 0 || acceptor->wake_ < 0) return base::UnavailableError(std::strerror(errno));
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeTag;
  epoll_ctl(acceptor->epoll_, EPOLL_CTL_ADD, acceptor->wake_, &wake);
  for (size_t index = 0; index < ports.size(); ++index) {
    auto fd = listenOn(*resolved, ports[index]);
    if (!fd.ok())
      return base::UnavailableError("cannot listen on " + host + ":" + std::to_string(ports[index]) + ": " +
                                    fd.error().message());
    // Stored before the epoll registration, so the destructor closes it if that fails.
    acceptor->listeners_.push_back(*fd);
    acceptor->ports_.push_back(boundPort(*fd));
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = index;
    if (epoll_ctl(acceptor->epoll_, EPOLL_CTL_ADD, *fd, &event) != 0) return base::UnavailableError(std::strerror(errno));
  }
  return acceptor;
}

Acceptor::~Acceptor() {
  Stop();
  for (int fd : listeners_) close(fd);
  if (wake_ >= 0) close(wake_);
  if (epoll_ >= 0) close(epoll_);
}

void Acceptor::Start(OnConnection onConnection) {
  onConnection_ = std::move(onConnection);
  thread_ = std::thread([this] { run(); });
}

void Acceptor::Stop() {
  if (!thread_.joinable()) return;
  uint64_t one = 1;
  // The eventfd is never read, so it stays readable and run sees it even if it is busy accepting
  // now. A write interrupted by a signal is repeated, or join could wait forever.
  while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void Acceptor::run() {
  epoll_event events[64];
  while (true) {
    // On failure, such as EINTR, ready is -1, the loop below does nothing and the wait starts
    // over.
    int ready = epoll_wait(epoll_, events, std::size(events), -1);
    for (int i = 0; i < ready; ++i) {
      uint64_t index = events[i].data.u64;
      if (index == kWakeTag) return;
      while (true) {
        int fd = accept4(listeners_[index], nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
          if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(kOutOfDescriptorsPause);
          // Connections still queued are not lost: epoll is level-triggered here and reports the
          // listener again.
          break;
        }
        int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        onConnection_(index, fd);
      }
    }
  }
}

}  // namespace gnmitarget
