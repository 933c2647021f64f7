/*
 * Checks the records AuxiliaryLogger writes, header bytes included, and how Fatal ends the
 * process. A Recorder supplies the sink, the clock and the pid, so whole records can be compared.
 * Fatal runs in a death-test child, which passes its verdict back as an exit status. The last test
 * injects nothing and matches the real stderr.
 */
#include "platform/log/auxiliary.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/base/scopedTimeZone.h"

namespace logging {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// 2026-12-20T05:04:38.123456789Z
const Clock::time_point kNow =
    Clock::time_point(std::chrono::duration_cast<Clock::duration>(1797743078s + 123456789ns));

struct Recorder {
  std::vector<std::string> writes;
  int pid = 12345;

  // The write callback keeps `this`, so the Recorder must stay in place while the logger is in
  // use. `pid` is read here, so a test has to set it before the call.
  AuxiliaryOptions options() {
    return AuxiliaryOptions{
        .write = [this](std::string_view text) { writes.emplace_back(text); },
        .now = [] { return kNow; },
        .pid = pid,
    };
  }
};

// Microseconds are cut, not rounded: 123456789ns prints as .123456. An empty message still leaves
// the space after the bracket, and a newline inside a message goes out unescaped.
TEST(AuxiliaryLoggerTest, RecordHeader) {
  testing_support::ScopedTimeZone zone("CET-1");  // local time: one hour ahead of UTC
  Recorder recorder;
  AuxiliaryLogger logger(recorder.options());
  logger.Info("/build/nucleus/southbound.cc", 42, "schema loaded");
  logger.Warning("relative/dir/device.cc", 7, "");
  logger.Error("plain.cc", 12345, "two\nlines");
  EXPECT_EQ(recorder.writes, (std::vector<std::string>{
                                 "ERROR: logging before flag.Parse: I1220 06:04:38.123456   12345 "
                                 "southbound.cc:42] schema loaded\n",
                                 "ERROR: logging before flag.Parse: W1220 06:04:38.123456   12345 "
                                 "device.cc:7] \n",
                                 "ERROR: logging before flag.Parse: E1220 06:04:38.123456   12345 "
                                 "plain.cc:12345] two\nlines\n",
                             }));
}

TEST(AuxiliaryLoggerTest, PidIsRightAlignedInSevenColumns) {
  testing_support::ScopedTimeZone zone("UTC0");
  // 4194304 fills the seven columns exactly, while 1 needs six spaces of padding; the separating
  // space before the column belongs to the expected prefix.
  for (const auto& [pid, column] : {std::pair{1, "      1"}, {4194304, "4194304"}}) {
    Recorder recorder;
    recorder.pid = pid;
    AuxiliaryLogger(recorder.options()).Info("a.cc", 1, "m");
    EXPECT_EQ(recorder.writes.at(0),
              std::string("ERROR: logging before flag.Parse: I1220 05:04:38.123456 ") + column +
                  " a.cc:1] m\n");
  }
}

class AuxiliaryLoggerDeathTest : public ::testing::Test {
 protected:
  // The threadsafe style runs the test again in a fresh process up to the death statement, so the
  // child sets its own time zone too.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(AuxiliaryLoggerDeathTest, FatalWritesRecordThenCallTraceThenExits255) {
  testing_support::ScopedTimeZone zone("UTC0");
  // The child's status tells whether the injected exit function saw status 255
  // after the record and a trace that names the logging function.
  EXPECT_EXIT(
      {
        Recorder recorder;
        AuxiliaryOptions options = recorder.options();
        options.exit = [&](int status) {
          // The size check comes first because it guards both index accesses.
          const bool recordFirst =
              recorder.writes.size() == 2 &&
              recorder.writes[0] ==
                  "ERROR: logging before flag.Parse: F1220 05:04:38.123456   12345 "
                  "southbound.cc:99] cannot unzip schema, bad\n";
          // The trace shows mangled names, where a name's length precedes it, hence the 5 before
          // Fatal.
          const bool traced = recordFirst && recorder.writes[1].find("AuxiliaryLogger5Fatal") !=
                                                 std::string::npos;
          ::_exit(status == 255 && traced ? 0 : 3);
        };
        AuxiliaryLogger(std::move(options)).Fatal("nucleus/southbound.cc", 99, "cannot unzip schema, bad");
      },
      ::testing::ExitedWithCode(0), "");
}

// The closing .*Fatal in the pattern requires the trace to follow the record on stderr.
TEST_F(AuxiliaryLoggerDeathTest, DefaultsWriteToStderrAndExit255) {
  EXPECT_EXIT(
      {
        InitAuxiliary();
        Auxiliary().Fatal("dir/southbound.cc", 5, "boom");
      },
      ::testing::ExitedWithCode(255),
      "^ERROR: logging before flag\\.Parse: F[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} +[0-9]+ "
      "southbound\\.cc:5\\] boom\n.*Fatal");
}

}  // namespace
}  // namespace logging
