/*
 * Prepares a password file, starts simulators and runs the gnmi binary for tests, checking after
 * each run that the password stayed out of its output.
 */
#include "tests/support/targetFixture.h"

#include <sys/stat.h>

#include <fstream>

namespace testsupport {

void TargetFixture::SetUp() {
  passwordFile_ = ::testing::TempDir() + "target-password";
  std::ofstream(passwordFile_, std::ios::trunc) << password_ << "\n";
  ::chmod(passwordFile_.c_str(), 0600);
}

std::unique_ptr<gnmitarget::Target> TargetFixture::startTarget(gnmitarget::TargetOptions options) {
  // Replaces whatever address the caller set; port 0 lets the system choose a free one.
  options.address = "127.0.0.1:0";
  auto target = gnmitarget::Target::Start(options);
  EXPECT_TRUE(target.ok()) << target.error().message();
  return target.ok() ? std::move(*target) : nullptr;
}

ProcessResult TargetFixture::runGnmi(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                                     const ProcessInput& input) {
  std::vector<std::string> argv = {BinaryPath("gnmi")};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessResult result = RunProcess(argv, limit, input);
  // password_ must not be empty: an empty string is found at position 0, so both checks would fail
  // on every run.
  EXPECT_EQ(result.out.find(password_), std::string::npos) << "the password leaked: " << result.out;
  EXPECT_EQ(result.err.find(password_), std::string::npos) << "the password leaked: " << result.err;
  return result;
}

}  // namespace testsupport
