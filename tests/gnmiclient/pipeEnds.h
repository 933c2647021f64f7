#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace gnmi {

// A pipe standing in for standard output or input.
class PipeEnds {
 public:
  PipeEnds() { EXPECT_EQ(::pipe(fds_), 0); }
  ~PipeEnds() {
    closeWriter();
    ::close(fds_[0]);
  }
  int reader() const { return fds_[0]; }
  int writer() const { return fds_[1]; }
  void closeWriter() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything written so far; closes the writing end.
  std::string drain() {
    closeWriter();
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

 private:
  int fds_[2] = {-1, -1};
};

}  // namespace gnmi
