/*
 * Checks that ProtectProcessMemory leaves a process non-dumpable with both core limits at zero,
 * and that WipeSecret leaves its string empty.
 */
#include "platform/base/secretMemory.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SecretMemoryTest, ProtectedProcessWritesNoCoreAndIsNotDumpable) {
  // In a child, so the test process itself stays debuggable.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The exit status carries the verdict: 1 for an error from the call, 2 for a wrong setting, 0
    // for success. _exit skips the exit handlers and stdio buffers copied from the parent.
    if (base::ProtectProcessMemory()) ::_exit(1);
    rlimit core{};
    ::getrlimit(RLIMIT_CORE, &core);
    ::_exit(::prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SecretMemoryTest, WipedSecretIsEmpty) {
  std::string secret = "s3cret";
  base::WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
}

}  // namespace
