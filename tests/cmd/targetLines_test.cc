/*
 * Checks that TargetLines puts a target's name into lines of output that pass through it: as a
 * parenthesised label in text, as the first member of the object in JSON. Text goes in through the
 * function that Sink() returns, possibly cut in the middle of a line, and comes out through the
 * callback given to the constructor. Flush must follow the last write, since it passes on a final
 * line that has no newline.
 */
#include "cmd/gnmi/targetLines.h"

#include <gtest/gtest.h>

#include <vector>

namespace probe {
namespace {

// Each case's pieces, written one after another, then Flush.
TEST(TargetLines, LabelsEveryCompleteLineInTheTargetSlot) {
  struct Case {
    const char* name;
    bool json;
    std::vector<std::string> pieces;
    std::string expected;
  };
  const Case cases[] = {
      {"subscription lines", false, {"[2026-01-01T00:00:00Z] /a = 1\n[2026-01-01T00:00:00Z] (dev) /b = 2\n"},
       "[2026-01-01T00:00:00Z] (r1) /a = 1\n[2026-01-01T00:00:00Z] (r1) (dev) /b = 2\n"},
      {"lines without a time", false, {"gNMI version: 0.7.0\n  openconfig-interfaces\n"},
       "(r1) gNMI version: 0.7.0\n(r1)   openconfig-interfaces\n"},
      {"a bracket that opens no time", false, {"[x\n"}, "(r1) [x\n"},
      {"a line split between writes", false, {"/a", " = ", "1\n/b = 2\n/c"}, "(r1) /a = 1\n(r1) /b = 2\n(r1) /c"},
      {"json objects", true, {"{\"a\":1}\n{}\n"}, "{\"target\":\"r1\",\"a\":1}\n{\"target\":\"r1\"}\n"},
      {"json split between writes", true, {"{\"a\"", ":1}\n"}, "{\"target\":\"r1\",\"a\":1}\n"},
      {"nothing written", false, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> writes;
    // Writes are kept apart rather than joined, so that the loop below can check where each one
    // ends.
    TargetLines lines("r1", c.json, [&](std::string_view text) {
      writes.emplace_back(text);
      return base::Error();
    });
    OutputSink sink = lines.Sink();
    for (const std::string& piece : c.pieces) ASSERT_FALSE(sink(piece));
    ASSERT_FALSE(lines.Flush());
    std::string all;
    for (const std::string& write : writes) {
      // Only whole lines go on, but for the last one Flush passes.
      if (&write != &writes.back()) {
        EXPECT_TRUE(write.ends_with('\n')) << write;
      }
      all += write;
    }
    EXPECT_EQ(all, c.expected);
  }
}

TEST(TargetLines, NamesAreEscapedAndQuoted) {
  std::string text, json;
  // The comma expression appends the text first and then yields an empty error, which counts as
  // success.
  TargetLines plain("a\x1b[2J", false, [&](std::string_view t) { return text += t, base::Error(); });
  TargetLines quoted("say \"hi\"", true, [&](std::string_view t) { return json += t, base::Error(); });
  ASSERT_FALSE(plain.Sink()("x\n"));
  ASSERT_FALSE(quoted.Sink()("{}\n"));
  // The escape byte becomes the four characters \x1b, so a name cannot send control sequences to a
  // terminal.
  EXPECT_EQ(text, "(a\\x1b[2J) x\n");
  EXPECT_EQ(json, "{\"target\":\"say \\\"hi\\\"\"}\n");
}

TEST(TargetLines, TheSinksFirstErrorStays) {
  int calls = 0;
  TargetLines lines("r1", false, [&](std::string_view) {
    ++calls;
    return base::InternalError("standard output: closed");
  });
  EXPECT_EQ(lines.Sink()("a\n").message(), "standard output: closed");
  EXPECT_EQ(lines.Sink()("b\n").message(), "standard output: closed");
  EXPECT_EQ(lines.Flush().message(), "standard output: closed");
  // The second line and Flush return the stored error without calling the callback again.
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace probe
