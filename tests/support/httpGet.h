#pragma once

#include <string>

namespace testsupport {

struct HttpAnswer {
  int status = 0;  // 0: no answer
  std::string body;
};

// GET http://127.0.0.1:port/target (HTTP/1.0, so the server closes when
// done), bounded to a few seconds.
HttpAnswer HttpGet(int port, const std::string& target);

}  // namespace testsupport
