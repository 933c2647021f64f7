#include <gtest/gtest.h>

#include <barrier>
#include <string_view>
#include <thread>
#include <vector>

#include "api/proto/messages.h"

namespace cliapi {
namespace {

// Nothing in this process has asked for the gzip bytes before this test.
TEST(Descriptor, ConcurrentFirstCallsGetTheSameBytes) {
  constexpr int kThreads = 8;
  std::barrier start(kThreads);
  std::vector<std::string_view> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      // Alternate types: the bytes are shared by all messages, not per type.
      seen[i] = i % 2 ? Descriptor<proto::LogReply>(nullptr).gzip : Descriptor<proto::HelloRequest>(nullptr).gzip;
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::string_view later = Descriptor<proto::TAPIReply>(nullptr).gzip;
  ASSERT_FALSE(later.empty());
  for (std::string_view bytes : seen) {
    EXPECT_EQ(bytes.data(), later.data());
    EXPECT_EQ(bytes, later);
  }
}

}  // namespace
}  // namespace cliapi
