// The committed bindings are exactly what the generator writes from the modules.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/sourceTree.h"

namespace {

namespace fs = std::filesystem;

// Runs the generator once for each binding into a fresh temporary directory, then compares the
// three files it writes byte for byte with the committed ones.
TEST(RegenerationTest, CommittedBindingsMatchTheGenerator) {
  const fs::path source = testsupport::SourceDir();
  const fs::path yangDir = source.parent_path() / "shared" / "yang";
  if (!fs::is_directory(yangDir)) {
    GTEST_SKIP() << "the YANG modules are not at " << yangDir << ", so the bindings cannot be regenerated";
  }
  // mkdtemp overwrites the six X characters in place, so the template must be a writable string;
  // afterwards pattern holds the name of the new directory.
  std::string pattern = (fs::temp_directory_path() / "yanggen-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path out = pattern;
  for (const char* binding : {"arista", "openconfig"}) {
    SCOPED_TRACE(binding);
    const fs::path target = out / binding;
    const std::string command = "/usr/bin/python3 '" + (source / "tools/yanggen/yanggen.py").string() +
                                "' --yang-dir '" + yangDir.string() + "' --binding " + binding + " --out '" +
                                target.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (const char* file : {"yang.h", "yang.cc", "schema.json.gz"}) {
      const std::string generated = testsupport::ReadWholeFile(target / file);
      // Without this check an empty output would pass if the committed file were empty too.
      EXPECT_FALSE(generated.empty()) << file;
      // EXPECT_TRUE on a plain comparison keeps a mismatch from dumping both files into the log,
      // as EXPECT_EQ would.
      EXPECT_TRUE(generated == testsupport::ReadWholeFile(source / "generated" / binding / file))
          << file << " differs from the generator's output; rerun tools/yanggen";
    }
  }
  fs::remove_all(out);
}

}  // namespace
