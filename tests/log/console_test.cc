/*
 * Pins down the text ConsoleLogger writes in its two layouts, key=value and coloured terminal, and
 * which records it lets through. A Recorder feeds the logger a fixed clock and a terminal answer
 * and collects what it writes, so the tests compare whole records. Further tests cover writes from
 * several threads and, in death-test children, the exit status after Fatal and Panic. Local time
 * is part of a key=value record, so tests that compare the time set a zone first.
 */
#include "platform/log/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/scopedTimeZone.h"

namespace logging {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;

// 2026-01-02T03:04:05+01:00
const Clock::time_point kStart = Clock::time_point(1767319445s);

// A logger whose records, clock and terminal-ness the test controls.
struct Recorder {
  std::vector<std::string> records;
  // Read again at each query, so a test can move time while the logger exists.
  Clock::time_point now = kStart;
  int terminalQueries = 0;
  bool terminal = false;

  // The three callbacks keep `this`: later changes to `now` and `terminal` reach a running logger,
  // and the Recorder must outlive it without being moved.
  ConsoleOptions options() {
    return ConsoleOptions{
        .write = [this](std::string_view record) { records.emplace_back(record); },
        .now = [this] { return now; },
        .isTerminal = [this] { return ++terminalQueries, terminal; },
    };
  }
};

// Letters, digits and the marks in the Trace row stay bare; a space, an equals sign, a quote, a
// control character or a non-ASCII letter brings quotes. An empty message gets none. Percent signs
// come out as they went in, so the message is not a format string. The Fatal row relies on Log
// returning, unlike the Fatal method.
TEST(ConsoleLoggerTest, KeyValueLayout) {
  testing_support::ScopedTimeZone zone("CET-1");
  const struct {
    Level level;
    std::string msg;
    std::string record;
  } kCases[] = {
      {Level::Debug, "0 errors", "time=\"2026-01-02T03:04:05+01:00\" level=debug msg=\"0 errors\"\n"},
      {Level::Info, "ready", "time=\"2026-01-02T03:04:05+01:00\" level=info msg=ready\n"},
      {Level::Trace, "a-b.c_d/e@f^g+h9", "time=\"2026-01-02T03:04:05+01:00\" level=trace msg=a-b.c_d/e@f^g+h9\n"},
      {Level::Warning, "", "time=\"2026-01-02T03:04:05+01:00\" level=warning msg=\n"},
      {Level::Fatal, "", "time=\"2026-01-02T03:04:05+01:00\" level=fatal msg=\n"},
      {Level::Error, "key=value", "time=\"2026-01-02T03:04:05+01:00\" level=error msg=\"key=value\"\n"},
      {Level::Error, "say \"hi\"\tnow\n", R"(time="2026-01-02T03:04:05+01:00" level=error msg="say \"hi\"\tnow\n")" "\n"},
      {Level::Info, "%v %s %d", "time=\"2026-01-02T03:04:05+01:00\" level=info msg=\"%v %s %d\"\n"},
      {Level::Info, "caf\xc3\xa9", "time=\"2026-01-02T03:04:05+01:00\" level=info msg=\"caf\xc3\xa9\"\n"},
  };
  for (const auto& c : kCases) {
    Recorder recorder;
    ConsoleLogger logger(recorder.options());
    // The default level is Info, which would drop the Debug and Trace rows.
    logger.SetLevel(Level::Trace);
    logger.Log(c.level, c.msg);
    // Stops the test before the index below can run past an empty vector.
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0], c.record) << c.msg;
  }
}

// The same instant as in the other tests, one hour earlier on the clock face: 03:04:05+01:00
// becomes 02:04:05Z.
TEST(ConsoleLoggerTest, TimeWithoutOffsetIsZ) {
  testing_support::ScopedTimeZone zone("UTC0");
  Recorder recorder;
  ConsoleLogger logger(recorder.options());
  logger.Info("up");
  EXPECT_EQ(recorder.records.at(0), "time=\"2026-01-02T02:04:05Z\" level=info msg=up\n");
}

// The message is padded to 44 columns: "ready" takes 5 and gets 39 spaces. Elapsed time is cut to
// whole seconds with at least four digits, so 12900ms shows as 0012 and 10000s widens the field to
// five.
TEST(ConsoleLoggerTest, TerminalLayout) {
  const struct {
    Level level;
    std::chrono::milliseconds elapsed;
    std::string msg;
    std::string record;
  } kCases[] = {
      {Level::Info, 0ms, "ready", "\x1b[36mINFO\x1b[0m[0000] ready" + std::string(39, ' ') + "\n"},
      {Level::Debug, 12900ms, "0 errors", "\x1b[37mDEBU\x1b[0m[0012] 0 errors" + std::string(36, ' ') + "\n"},
      {Level::Trace, 1s, "", "\x1b[37mTRAC\x1b[0m[0001] " + std::string(44, ' ') + "\n"},
      {Level::Warning, 1s, "slow", "\x1b[33mWARN\x1b[0m[0001] slow" + std::string(40, ' ') + "\n"},
      {Level::Error, 10000s, "gone", "\x1b[31mERRO\x1b[0m[10000] gone" + std::string(40, ' ') + "\n"},
      // not cut when longer than the column
      {Level::Info, 0ms, std::string(50, 'x'), "\x1b[36mINFO\x1b[0m[0000] " + std::string(50, 'x') + "\n"},
      // padded by characters, not bytes, and written unquoted
      {Level::Info, 0ms, "caf\xc3\xa9 \"x\"", "\x1b[36mINFO\x1b[0m[0000] caf\xc3\xa9 \"x\"" + std::string(36, ' ') + "\n"},
  };
  for (const auto& c : kCases) {
    Recorder recorder;
    recorder.terminal = true;
    ConsoleLogger logger(recorder.options());
    logger.SetLevel(Level::Trace);
    // The clock moves only once the logger exists. Set before construction, the logger would see a
    // single time and show 0000 in each row.
    recorder.now = kStart + c.elapsed;
    logger.Log(c.level, c.msg);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0], c.record) << c.msg;
  }
}

// What a hostile device puts into a status text must reach a terminal as
// visible escapes, never as control sequences; printable text stays as it is.
TEST(ConsoleLoggerTest, TerminalLayoutEscapesControlCharacters) {
  const struct {
    std::string msg;
    std::string shown;
    // Given by hand because shown.size() counts bytes: the last row has 16 characters in 20 bytes.
    // It must not exceed 44, or the unsigned subtraction that yields the padding wraps to a huge
    // length.
    size_t columns;  // of shown
  } kCases[] = {
      {"\x1b]0;pwned\x07", R"(\x1b]0;pwned\a)", 14},                      // OSC title change
      {"\x1b[2J\x1b[H", R"(\x1b[2J\x1b[H)", 13},                          // screen clear
      {"\x1b[31mred\x1b[0m", R"(\x1b[31mred\x1b[0m)", 18},               // colour
      {"ok\r\x1b[36mINFO\x1b[0m[0000] forged",                           // CR and a forged record
       R"(ok\r\x1b[36mINFO\x1b[0m[0000] forged)", 36},
      {"a\nb", R"(a\nb)", 4},
      {"secret\b\b\b\b\b\bpublic", R"(secret\b\b\b\b\b\bpublic)", 24},
      {std::string("\x7f\0\t\v\f", 5), R"(\x7f\x00\t\v\f)", 14},        // DEL, NUL, other C0
      {"\xc2\x9b" "2J", R"(\u009b2J)", 8},                               // C1 CSI
      {"\x9b" "2J", R"(\x9b2J)", 6},                                     // the same as a bare byte
      {"\xe2\x80\xae" "txt", R"(\u202etxt)", 9},                         // bidirectional override
      {"\xcd\xb8", R"(\u0378)", 6},                                      // unassigned
      {"Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5 \"q\" C:\\x",                          // printable
       "Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5 \"q\" C:\\x", 16},
  };
  for (const auto& c : kCases) {
    Recorder recorder;
    recorder.terminal = true;
    ConsoleLogger logger(recorder.options());
    // The clock stands still from construction on, which is why each expected record carries
    // [0000].
    logger.Warn(c.msg);
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0],
              "\x1b[33mWARN\x1b[0m[0000] " + c.shown + std::string(44 - c.columns, ' ') + "\n")
        << c.shown;
  }
}

TEST(ConsoleLoggerTest, LayoutIsChosenOnceAtTheFirstRecord) {
  Recorder recorder;
  ConsoleLogger logger(recorder.options());
  // Construction alone must not ask; the question waits for the first record.
  EXPECT_EQ(recorder.terminalQueries, 0);
  recorder.terminal = true;
  logger.Info("first");
  recorder.terminal = false;
  logger.Info("second");
  EXPECT_EQ(recorder.terminalQueries, 1);
  ASSERT_EQ(recorder.records.size(), 2u);
  // rfind with position 0 tests for a prefix: the second record is still coloured although the
  // callback would now answer false.
  EXPECT_EQ(recorder.records[1].rfind("\x1b[36mINFO", 0), 0u) << recorder.records[1];
}

// From most to least detailed the order is Trace, Debug, Info, Warning, Error, and a record passes
// when it is at the set level or more severe. Of the seven calls, three pass: Info at the default
// level, Debug at Debug and Error at Error.
TEST(ConsoleLoggerTest, LevelFiltersRecords) {
  Recorder recorder;
  ConsoleLogger logger(recorder.options());
  EXPECT_EQ(logger.level(), Level::Info);
  logger.Debug("hidden");
  logger.Trace("hidden");
  logger.Info("shown");
  logger.SetLevel(Level::Debug);
  logger.Debug("shown");
  logger.Trace("hidden");
  logger.SetLevel(Level::Error);
  logger.Warn("hidden");
  logger.Error("shown");
  ASSERT_EQ(recorder.records.size(), 3u);
  for (const auto& record : recorder.records) EXPECT_NE(record.find("msg=shown"), std::string::npos);
}

TEST(ConsoleLoggerTest, ConcurrentRecordsArriveWhole) {
  // The sink itself is unguarded and notices when two writes overlap.
  std::vector<std::string> records;
  // Atomic so that the check itself stays well defined when writes do overlap; `records` has no
  // such protection and depends on the logger writing one record at a time.
  std::atomic<bool> writing = false, overlapped = false;
  ConsoleLogger logger(ConsoleOptions{
      .write =
          [&](std::string_view record) {
            // exchange returns the old value, so true means another thread is still inside the
            // sink.
            if (writing.exchange(true)) overlapped = true;
            // Gives other threads a chance to run while the flag is set, which makes a missing
            // lock likelier to show.
            std::this_thread::yield();
            records.emplace_back(record);
            writing = false;
          },
      .isTerminal = [] { return false; },
  });
  // Holds the four threads until all have started, so that their records compete instead of coming
  // one thread after another.
  std::latch start(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 200; ++i) logger.Info("record");
    });
  }
  // Joining first makes it valid to read the unguarded `records` below.
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  // Four threads with 200 records each; a lost record would lower the count.
  ASSERT_EQ(records.size(), 800u);
  // Only the end is compared, since no clock is injected here and the time varies.
  for (const auto& record : records) EXPECT_TRUE(record.ends_with(" level=info msg=record\n")) << record;
}

class ConsoleLoggerDeathTest : public ::testing::Test {
 protected:
  // Starts the child as a new process rather than only forking, as other tests in this program use
  // threads.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// The injected exit function reports through the child's status whether it
// saw the expected status after exactly the expected record.
void expectEndsWith(Level level, int status, const std::string& record) {
  // A level other than Fatal takes the Panic call. Fatal does not run on into it, because the
  // injected function leaves through _exit. Status 3 marks a mismatch and cannot be confused with
  // the statuses 1 and 2 under test.
  EXPECT_EXIT(
      {
        Recorder recorder;
        ConsoleOptions options = recorder.options();
        options.exit = [&](int code) {
          ::_exit(code == status && recorder.records == std::vector<std::string>{record} ? 0 : 3);
        };
        ConsoleLogger logger(std::move(options));
        if (level == Level::Fatal) logger.Fatal("registration failed");
        logger.Panic("registration failed");
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ConsoleLoggerDeathTest, FatalAndPanicWriteThenExit) {
  testing_support::ScopedTimeZone zone("CET-1");
  expectEndsWith(Level::Fatal, 1,
                 "time=\"2026-01-02T03:04:05+01:00\" level=fatal msg=\"registration failed\"\n");
  expectEndsWith(Level::Panic, 2,
                 "time=\"2026-01-02T03:04:05+01:00\" level=panic msg=\"registration failed\"\n");
}

// The death test captures stderr, so it is no terminal and the key=value layout appears. The
// anchors at both ends demand that the record is all the child prints, and the time pattern admits
// both an offset and Z.
TEST_F(ConsoleLoggerDeathTest, DefaultsWriteToStderrAndExitWithStatusOne) {
  EXPECT_EXIT(ConsoleLogger().Fatal("no device"), ::testing::ExitedWithCode(1),
              "^time=\"[-0-9T:+Z]+\" level=fatal msg=\"no device\"\n$");
  EXPECT_EXIT(ConsoleLogger().Fatal(""), ::testing::ExitedWithCode(1),
              "^time=\"[-0-9T:+Z]+\" level=fatal msg=\n$");
}

// Fatal must not come back to its caller even when the injected function returns. EXPECT_DEATH
// accepts any signal or nonzero status, and the empty pattern accepts any output.
TEST_F(ConsoleLoggerDeathTest, ExitFunctionThatReturnsAborts) {
  EXPECT_DEATH(ConsoleLogger(ConsoleOptions{.write = [](std::string_view) {}, .exit = [](int) {}})
                   .Fatal("x"),
               "");
}

}  // namespace
}  // namespace logging
