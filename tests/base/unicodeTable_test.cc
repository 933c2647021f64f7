// The committed table of non-printable code points is exactly what the
// generator writes from the Unicode data.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/sourceTree.h"

namespace {

namespace fs = std::filesystem;

constexpr char kUnicodeData[] = "/usr/share/unicode/UnicodeData.txt";

TEST(UnicodeTableTest, CommittedTableMatchesTheGenerator) {
  ASSERT_TRUE(fs::is_regular_file(kUnicodeData))
      << kUnicodeData << " is missing: install the Debian package unicode-data (scripts/install-deps)";
  const fs::path source = testsupport::SourceDir();
  // mkdtemp replaces the X's in place, so the name must sit in a writable string, which afterwards
  // holds the path of the new directory.
  std::string pattern = (fs::temp_directory_path() / "unicodegen-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path out = pattern;
  // The single quotes keep paths with spaces whole when std::system hands the command to the
  // shell.
  const std::string command = "/usr/bin/python3 '" +
                              (source / "tools/unicodegen/unicodegen.py").string() +
                              "' --unicode-data " + kUnicodeData + " --out '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string generated = testsupport::ReadWholeFile(out / "unicodeNonPrintable.h");
  // Without this, two empty texts would count as a match.
  EXPECT_FALSE(generated.empty());
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full, as EXPECT_EQ
  // would.
  EXPECT_TRUE(generated == testsupport::ReadWholeFile(source / "platform/base/internal/unicodeNonPrintable.h"))
      << "platform/base/unicodeNonPrintable.h differs from the generator's output; rerun tools/unicodegen";
  fs::remove_all(out);
}

}  // namespace
