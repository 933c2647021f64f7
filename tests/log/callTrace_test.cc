#include "platform/log/callTrace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace logging {

// Outside the anonymous namespace and never inlined, so the trace has a frame
// of its own with a stable name.
[[gnu::noinline]] std::vector<std::string> traceLinesForTest() {
  std::vector<std::string> lines;
  std::istringstream trace(CallTrace());
  for (std::string line; std::getline(trace, line);) lines.push_back(line);
  asm volatile("");  // keeps the call from becoming a tail call
  return lines;
}

namespace {

using ::testing::ContainsRegex;
using ::testing::MatchesRegex;

TEST(CallTraceTest, NamesTheProgramsOwnFunctionsInnermostFirst) {
  const std::vector<std::string> lines = traceLinesForTest();
  // A sanitizer's interceptor of backtrace may come first.
  const auto own = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("(_ZN7logging9CallTrace") != std::string::npos;
  });
  ASSERT_GE(lines.end() - own, 3) << ::testing::PrintToString(lines);
  EXPECT_THAT(own[0], ContainsRegex("\\(_ZN7logging9CallTrace[^+]*\\+0x[0-9a-f]+\\) \\[0x[0-9a-f]+\\]$"));
  EXPECT_THAT(own[1], ContainsRegex("\\(_ZN7logging17traceLinesForTest[^+]*\\+0x[0-9a-f]+\\) "));
  EXPECT_THAT(own[2], ContainsRegex("\\(_ZN7logging12_GLOBAL__N_1.*CallTraceTest"));
}

TEST(CallTraceTest, EveryFrameHasTheSymbolOrAddressForm) {
  bool sharedLibraryNamed = false;
  for (const std::string& line : traceLinesForTest()) {
    EXPECT_THAT(line, MatchesRegex("[^ ]*\\([^ ]*\\+0x[0-9a-f]+\\) \\[0x[0-9a-f]+\\]|\\[0x[0-9a-f]+\\]"));
    // libc exports the function that calls main, so its frame is named from the dynamic symbols.
    sharedLibraryNamed |= line.find("libc.so.6(__libc_start_main+0x") != std::string::npos;
  }
  EXPECT_TRUE(sharedLibraryNamed);
}

}  // namespace
}  // namespace logging
