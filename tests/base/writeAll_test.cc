#include "platform/base/writeAll.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace base {
namespace {

// A text much larger than a pipe holds, written while a timer's signal keeps
// interrupting the blocked write(2) (no SA_RESTART), arrives whole and in order:
// the interrupted and partial writes are continued, none repeated.
TEST(WriteAllTest, InterruptedWritesAreContinued) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::string text(4 << 20, '\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);

  struct sigaction onAlarm = {};
  onAlarm.sa_handler = [](int) {};
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGALRM, &onAlarm, &before), 0);

  std::string received;
  std::thread reader([&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);  // the writer takes the signal
    char buffer[4096];
    for (;;) {
      std::this_thread::sleep_for(std::chrono::microseconds(50));
      const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
      if (n <= 0) return;
      received.append(buffer, static_cast<size_t>(n));
    }
  });
  const itimerval every500us = {{0, 500}, {0, 500}};
  ASSERT_EQ(::setitimer(ITIMER_REAL, &every500us, nullptr), 0);
  const Error written = WriteAll(ends[1], text);
  const itimerval off = {};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  ::sigaction(SIGALRM, &before, nullptr);

  EXPECT_FALSE(written) << written.message();
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text);
}

// A descriptor that refuses the write ends the call with the system's reason,
// which the command line turns into its "standard output: ..." message.
TEST(WriteAllTest, RefusedWriteIsReported) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const Error refused = WriteAll(ends[0], "text");  // the read end
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_EQ(refused.code(), Code::kInternal);
  EXPECT_EQ(refused.message(), std::strerror(EBADF));
}

}  // namespace
}  // namespace base
