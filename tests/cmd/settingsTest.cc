/*
 * Checks how the command line becomes settings: defaults, secrets read from files, errors, help
 * and version, and durations. The tests go through the real parser with a list of arguments, and
 * the files they need are written to the temporary directory of the test run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cmd/gnmi/settings.h"

namespace probe {
namespace {

// The unnamed stream is closed at the end of its statement, so the content is on disk before the
// path is returned. A file of the same name is overwritten.
std::string writeFile(const std::string& name, const std::string& content) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << content;
  return path;
}

base::Result<Command> parse(std::vector<std::string> args) {
  // The parser expects the program's name first, as in argv.
  args.insert(args.begin(), "gnmi");
  return ParseSettings(args);
}

TEST(SettingsTest, DefaultsAreThePlainProbe) {
  // The password is the one setting without a usable default, so it has to be given even here.
  auto command = parse({"--password", "pw"});
  ASSERT_TRUE(command.ok()) << command.error().message();
  const Settings& s = command->settings;
  EXPECT_EQ(s.address, "localhost:9339");
  EXPECT_EQ(s.username, "admin");
  EXPECT_EQ(s.password, "pw");
  EXPECT_FALSE(s.tls);
  EXPECT_TRUE(s.caFile.empty() && s.certFile.empty() && s.keyFile.empty() && s.token.empty());
  EXPECT_TRUE(s.compression.empty());
  EXPECT_FALSE(s.timeout);
  EXPECT_FALSE(command->print);
}

TEST(SettingsTest, SecretsComeFromTheFirstLineOfTheirFiles) {
  // The line ending is dropped along with its carriage return, and the second line is ignored,
  // which leaves "s3cret".
  std::string password = writeFile("password", "s3cret\r\nsecond line\n");
  std::string token = writeFile("token", "tok-123\n");
  // The empty username is given explicitly and must replace the default, admin, rather than count
  // as missing.
  auto command = parse({"--address", "10.0.0.1:6030", "--username", "", "--password-file", password,
                        "--token-file", token, "--ca-file", "ca.pem", "--compression", "gzip", "--timeout", "1m30s"});
  ASSERT_TRUE(command.ok()) << command.error().message();
  const Settings& s = command->settings;
  EXPECT_EQ(s.address, "10.0.0.1:6030");
  EXPECT_EQ(s.username, "");
  EXPECT_EQ(s.password, "s3cret");
  EXPECT_EQ(s.token, "tok-123");
  EXPECT_EQ(s.caFile, "ca.pem");
  EXPECT_EQ(s.compression, "gzip");
  EXPECT_EQ(s.timeout, std::chrono::seconds(90));
}

TEST(SettingsTest, BadCommandLinesAreOneClearLine) {
  std::string unreadable = ::testing::TempDir() + "does-not-exist";
  struct Case {
    std::vector<std::string> args;
    std::string expected;  // a part of the error text
  };
  // The empty argument list fails on the password, and naming a user does not lift that demand. A
  // password and a password file exclude each other, whatever the file holds.
  const Case cases[] = {
      {{}, "a password is required"},
      {{"--username", "bob"}, "a password is required"},
      {{"--password-file", unreadable}, "--password-file: cannot read"},
      {{"--password", "pw", "--bogus"}, "--bogus"},
      {{"--password", "pw", "--password-file", "x"}, "excludes"},
      {{"--password", "pw", "--timeout", "soon"}, "--timeout: invalid duration \"soon\""},
      {{"--password", "pw", "--timeout", "-5s"}, "--timeout: invalid duration"},
  };
  for (const Case& c : cases) {
    auto command = parse(c.args);
    ASSERT_FALSE(command.ok()) << ::testing::PrintToString(c.args);
    EXPECT_NE(command.error().message().find(c.expected), std::string::npos)
        << ::testing::PrintToString(c.args) << ": " << command.error().message();
    // The error is meant to be shown as a single line, so no case may bring in a newline.
    EXPECT_EQ(command.error().message().find('\n'), std::string::npos);
  }
}

// Both succeed without a password, and print holds the text to show.
TEST(SettingsTest, HelpAndVersionArePrinted) {
  auto help = parse({"--help"});
  ASSERT_TRUE(help.ok());
  ASSERT_TRUE(help->print);
  EXPECT_NE(help->print->find("--password-file"), std::string::npos);
  auto version = parse({"--version"});
  ASSERT_TRUE(version.ok());
  ASSERT_TRUE(version->print);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(version->print->rfind("gnmi ", 0), 0u);
}

TEST(SettingsTest, DurationsTable) {
  // Parts add up, so 1m30s is 60 + 30 = 90 seconds. A number alone counts as seconds, and
  // fractions are allowed: 1.5s is 1500ms.
  const std::pair<std::string, std::chrono::nanoseconds> cases[] = {
      {"500ms", std::chrono::milliseconds(500)}, {"10s", std::chrono::seconds(10)},
      {"2h", std::chrono::hours(2)},             {"1m30s", std::chrono::seconds(90)},
      {"3", std::chrono::seconds(3)},            {"1.5s", std::chrono::milliseconds(1500)},
  };
  for (const auto& [text, expected] : cases) {
    auto duration = ParseDuration(text);
    ASSERT_TRUE(duration.ok()) << text;
    EXPECT_EQ(*duration, expected) << text;
  }
  // Zero is refused, and so is a number without a unit after another part, as in "1s5", although
  // "3" alone is accepted.
  for (const char* bad : {"", "s", "10x", "5 s", "0s", "1s5"}) EXPECT_FALSE(ParseDuration(bad).ok()) << bad;
}

}  // namespace
}  // namespace probe
