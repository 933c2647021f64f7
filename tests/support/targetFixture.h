#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/runProcess.h"
#include "tools/gnmi-target/target.h"

namespace testsupport {

// A test that runs the gnmi program against a simulator started in-process on
// a free loopback port, handing it the password through a file (mode 0600, as
// secret files must be) in the test's scratch folder.
class TargetFixture : public ::testing::Test {
 protected:
  explicit TargetFixture(std::string password) : password_(std::move(password)) {}

  void SetUp() override;

  // A simulator on 127.0.0.1 with options; a failure to start fails the test
  // and gives nullptr.
  std::unique_ptr<gnmitarget::Target> startTarget(gnmitarget::TargetOptions options);

  // build/bin/gnmi with args; fails the test when the password shows in either
  // output.
  ProcessResult runGnmi(const std::vector<std::string>& args, std::chrono::milliseconds limit,
                        const ProcessInput& input = {});

  const std::string password_;
  std::string passwordFile_;
};

}  // namespace testsupport
