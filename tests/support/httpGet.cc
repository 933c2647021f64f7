/*
 * Sends one GET over a plain loopback socket and collects the reply until the server closes, a
 * read fails or five seconds have passed. If connecting or sending fails, or the reply has no
 * complete header, status stays 0.
 */
#include "tests/support/httpGet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace testsupport {

HttpAnswer HttpGet(int port, const std::string& target) {
  HttpAnswer answer;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return answer;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return answer;
  }
  const std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return answer;
  }
  std::string reply;
  // One deadline covers the whole reply. Each poll waits only for the time left, so a server that
  // sends in small pieces cannot stretch the limit.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    pollfd waiting{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&waiting, 1, static_cast<int>(left)) <= 0) break;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody"
  const size_t space = reply.find(' ');
  const size_t bodyStart = reply.find("\r\n\r\n");
  if (space == std::string::npos || bodyStart == std::string::npos) return answer;
  // atoi stops at the first non-digit, so "HTTP/1.1 200 OK" gives 200. The body starts 4 bytes on,
  // after "\r\n\r\n".
  answer.status = std::atoi(reply.c_str() + space + 1);
  answer.body = reply.substr(bodyStart + 4);
  return answer;
}

}  // namespace testsupport
