#include "cmd/gnmi/retryBackoff.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

using namespace std::chrono_literals;

// The waits double from the first to the longest whatever the attempts got;
// a stream up as long as the longest wait starts them again.
TEST(RetryBackoffTest, WaitsDoubleUntilAStreamStaysUp) {
  const struct {
    std::chrono::milliseconds up, wait;
  } steps[] = {
      {0ms, 250ms},    {0ms, 500ms},      {29999ms, 1000ms}, {0ms, 2000ms},   {0ms, 4000ms},   {0ms, 8000ms},
      {0ms, 16000ms},  {0ms, 30000ms},    {0ms, 30000ms},    {30s, 250ms},    {1s, 500ms},     {2min, 250ms},
  };
  RetryBackoff backoff;
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(backoff.After(steps[i].up), steps[i].wait);
  }
}

}  // namespace
}  // namespace probe
