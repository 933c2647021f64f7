#include "platform/log/redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/log/auxiliary.h"
#include "platform/log/console.h"
#include "tests/base/scopedTimeZone.h"

namespace logging {
namespace {

using namespace std::chrono_literals;

// The registry lives for the whole test process, so these secrets are unlike
// any other test's text. The password holds what both layouts escape or quote.
const std::string kPassword = "Pa55 \"w\\rd\"\t\xc3\xbc\x1b";
const std::string kSelfOverlapping = "ZyZyZ";
const std::string kLeft = "qv-left-7";
const std::string kRight = "7-right-qv";

void registerSecrets() {
  for (const std::string& secret : {kPassword, kSelfOverlapping, kLeft, kRight, std::string()}) {
    RedactSecret(secret);
  }
}

TEST(RedactionTest, ReplacesEveryOccurrence) {
  registerSecrets();
  const struct {
    std::string text;
    std::string redacted;
  } kCases[] = {
      {"nothing secret here", "nothing secret here"},
      {"", ""},
      {kPassword, "***"},
      {"user admin password " + kPassword + ".", "user admin password ***."},
      {"a " + kPassword + " b " + kPassword + " c", "a *** b *** c"},
      {kPassword + kPassword, "******"},                     // touching: one by one
      {"<ZyZyZ-yZ>", "<***-yZ>"},                            // a token ends at "-"
      {"<ZyZyZyZ>", "<ZyZyZyZ>"},                            // inside a longer word: no occurrence
      {"aZyZyZ ZyZyZb ZyZyZ_", "aZyZyZ ZyZyZb ZyZyZ_"},      // "_" and letters join a word
      {"\xc3\xa9ZyZyZ", "\xc3\xa9ZyZyZ"},                    // so does a UTF-8 letter
      {"qv-left-7-right-qv-left-7", "***"},                  // three overlapping as one
      {"ZyZyZ ZyZy", "*** ZyZy"},                            // a part alone is no secret
      {"[qv-left-7-right-qv]", "[***]"},                     // two secrets overlapping
      {"Pa55 \"w\\rd\"", "Pa55 \"w\\rd\""},                  // a prefix is not the secret
  };
  for (const auto& c : kCases) EXPECT_EQ(Redacted(c.text), c.redacted) << c.text;
}

TEST(RedactionTest, ConsoleWritesNoSecretInEitherLayout) {
  registerSecrets();
  testing_support::ScopedTimeZone zone("UTC0");
  const std::string msg = "rpc error: bad password " + kPassword + " for ZyZyZ";
  for (bool terminal : {false, true}) {
    std::vector<std::string> records;
    ConsoleLogger logger(ConsoleOptions{
        .write = [&](std::string_view record) { records.emplace_back(record); },
        .now = [] { return std::chrono::system_clock::time_point(1767319445s); },
        .isTerminal = [terminal] { return terminal; },
    });
    logger.Error(msg);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], terminal ? "\x1b[31mERRO\x1b[0m[0000] rpc error: bad password *** for ***"
                                     "         \n"
                                   : "time=\"2026-01-02T02:04:05Z\" level=error "
                                     "msg=\"rpc error: bad password *** for ***\"\n");
  }
}

// A short secret would turn ordinary words into hints ("DeadlineE***ceeded"
// or "*** errors" for a password "x"); none is masked, whole word or not.
TEST(RedactionTest, ShortSecretsAreNeverMasked) {
  for (const std::string secret : {"x", "ok", "err"}) RedactSecret(secret);
  EXPECT_EQ(Redacted("DeadlineExceeded: x ok err"), "DeadlineExceeded: x ok err");
  RedactSecret("four");
  EXPECT_EQ(Redacted("fourfold four"), "fourfold ***");
}

TEST(RedactionTest, OwnTextsAreWrittenAsTheyAre) {
  // "Q1Q1" stands for a password that reads like the report's words: the
  // registry is the whole test process's.
  RedactSecret("Q1Q1");
  std::vector<std::string> records;
  ConsoleLogger logger(ConsoleOptions{
      .write = [&](std::string_view record) { records.emplace_back(record); },
      .isTerminal = [] { return true; },
  });
  logger.SetLevel(Level::Debug);
  logger.Debug("Q1Q1 errors", Text::kOwn);
  logger.Debug("device said Q1Q1", Text::kForeign);
  logger.Debug("device said Q1Q1");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_NE(records[0].find("Q1Q1 errors"), std::string::npos) << records[0];
  EXPECT_NE(records[1].find("device said ***"), std::string::npos) << records[1];
  EXPECT_NE(records[2].find("device said ***"), std::string::npos) << records[2];
}

TEST(RedactionTest, AuxiliaryWritesNoSecret) {
  registerSecrets();
  std::vector<std::string> writes;
  AuxiliaryLogger logger(
      AuxiliaryOptions{.write = [&](std::string_view text) { writes.emplace_back(text); }});
  logger.Error("device.cc", 9, "schema for " + kLeft + "-right-qv: " + kPassword);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0].ends_with(" device.cc:9] schema for ***: ***\n")) << writes[0];
}

// Registration normally ends before any RPC; readers and a late writer must
// still not race (the thread sanitizer build checks this).
TEST(RedactionTest, RegisteringWhileOthersRedact) {
  registerSecrets();
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([] {
      for (int i = 0; i < 2000; ++i) ASSERT_EQ(Redacted("x ZyZyZ y"), "x *** y");
    });
  }
  for (int i = 0; i < 200; ++i) RedactSecret("late-secret-" + std::to_string(i));
  for (auto& reader : readers) reader.join();
  EXPECT_EQ(Redacted("late-secret-199"), "***");
}

}  // namespace
}  // namespace logging
