/*
 * Runs ReadSecretLine and ReadBoundedFile on real files, a directory, /dev/zero, a pipe and a
 * FIFO. The fixture gives each test its own temporary directory and a helper that creates files
 * with a chosen mode. Refusals are compared by their full message, so a change of wording in the
 * readers has to be made here as well.
 */
#include "platform/base/boundedFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

class BoundedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the six X characters, so this must be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/boundedFileXXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The default mode is 0600 because ReadSecretLine refuses files readable by group or others
  // unless told to allow them. The temporary stream closes at the end of its statement, so the
  // content is on file before the mode changes and the path is returned. Writing to an existing
  // name replaces its content.
  std::string write(const std::string& name, const std::string& content, fs::perms mode = fs::perms::owner_read |
                                                                                         fs::perms::owner_write) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    fs::permissions(path, mode);
    return path;
  }

  fs::path dir_;
};

TEST_F(BoundedFileTest, SecretLineTakesTheFirstLineOfWhatTheFileHolds) {
  // An empty file gives an empty line, not an error, and a carriage return before the line end is
  // dropped. In the last row the line is exactly at the limit and far more data follows: the limit
  // applies to the line, not to the file. The literal 4096 also pins the value of
  // kSecretLineLimit.
  const struct {
    std::string content;
    std::string line;
  } cases[] = {
      {"s3cret\nsecond line\n", "s3cret"},
      {"s3cret\r\n", "s3cret"},
      {"no line end", "no line end"},
      {"", ""},
      {"\n", ""},
      {std::string(base::kSecretLineLimit, 'x') + "\n" + std::string(100000, 'y'), std::string(4096, 'x')},
  };
  for (const auto& c : cases) {
    auto line = base::ReadSecretLine(write("secret", c.content), false);
    ASSERT_TRUE(line.ok()) << line.error().message();
    EXPECT_EQ(*line, c.line);
  }
}

TEST_F(BoundedFileTest, RefusesWhatDoesNotFitItsBound) {
  // One byte over the limit of 4096, with no line end.
  const std::string longLine = write("long", std::string(4097, 'x'));
  const std::string big = write("big", std::string(2000, 'x'));
  // The reads happen while this table is being built. /dev/zero never ends, so those rows finish
  // only if reading stops at the bound; 1 << 20 is the 1048576 in the message.
  const struct {
    base::Result<std::string> result;
    std::string message;
  } cases[] = {
      {base::ReadSecretLine(longLine, false), "read " + longLine + ": first line longer than 4096 bytes"},
      {base::ReadBoundedFile(big, 1999), "read " + big + ": larger than 1999 bytes"},
      {base::ReadBoundedFile("/dev/zero", 1 << 20), "read /dev/zero: larger than 1048576 bytes"},
      {base::ReadSecretLine("/dev/zero", false), "read /dev/zero: first line longer than 4096 bytes"},
      {base::ReadSecretLine(dir_.string(), false), "read " + dir_.string() + ": is a directory"},
      {base::ReadBoundedFile(dir_.string(), 10), "read " + dir_.string() + ": is a directory"},
      {base::ReadSecretLine((dir_ / "missing").string(), false),
       "open " + (dir_ / "missing").string() + ": no such file or directory"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.result.ok()) << c.message;
    EXPECT_EQ(c.result.error().message(), c.message);
    EXPECT_EQ(c.result.error().code(), base::Code::kInvalidArgument);
  }
  // The bound is inclusive: the same 2000 bytes fail at 1999 and pass at 2000.
  EXPECT_TRUE(base::ReadBoundedFile(big, 2000).ok());
}

TEST_F(BoundedFileTest, SecretReadableByOthersIsRefusedUnlessAllowed) {
  // Owner read 0400 and group read 0040 make the mode 0440 in the message below.
  const std::string open = write("open", "s3cret\n", fs::perms::owner_read | fs::perms::group_read);
  auto refused = base::ReadSecretLine(open, false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message(), "open " + open + ": readable by group or others (mode 0440)");
  auto allowed = base::ReadSecretLine(open, true);
  ASSERT_TRUE(allowed.ok());
  EXPECT_EQ(*allowed, "s3cret");
  // Data files are not secrets: their mode is the operator's business.
  EXPECT_TRUE(base::ReadBoundedFile(open, 100).ok());
}

TEST_F(BoundedFileTest, PipeWithWriterIsReadAndFifoWithoutWriterEndsWithinTheBound) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The delay lets the reader reach the still empty pipe first, so that it has to wait for input.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(::write(ends[1], "piped\n", 6), 6);  // the line end ends the read: the pipe stays open
  });
  auto piped = base::ReadSecretLine("/proc/self/fd/" + std::to_string(ends[0]), false);
  // Joined before the descriptors are closed, since the thread writes to ends[1].
  writer.join();
  ::close(ends[1]);
  ::close(ends[0]);
  ASSERT_TRUE(piped.ok()) << piped.error().message();
  EXPECT_EQ(*piped, "piped");

  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto start = std::chrono::steady_clock::now();
  // Nobody opens the other end, so an ordinary blocking open would hang here. The check on the
  // elapsed time leaves slack above the 5 seconds for a busy machine.
  auto abandoned = base::ReadSecretLine(fifo, false);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(abandoned.ok());
  EXPECT_EQ(abandoned.error().message(), "read " + fifo + ": no input within 5s");
  EXPECT_LT(waited, std::chrono::seconds(10));
}

}  // namespace
