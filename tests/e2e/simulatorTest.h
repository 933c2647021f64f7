#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "tools/gnmi-target/target.h"

namespace e2e {

// A test against one device simulator on a free loopback port that demands
// user admin and password_, which passwordFile_ holds (mode 0600, as gnmi
// requires of secret files).
class SimulatorTest : public ::testing::Test {
 protected:
  explicit SimulatorTest(std::string password) : password_(std::move(password)) {}

  void SetUp() override {
    passwordFile_ = ::testing::TempDir() + ::testing::UnitTest::GetInstance()->current_test_suite()->name() +
                    "-password";
    std::ofstream(passwordFile_, std::ios::trunc) << password_ << "\n";
    ::chmod(passwordFile_.c_str(), 0600);
  }

  void start(gnmitarget::TargetOptions options = {}) {
    options.address = "127.0.0.1:0";
    options.username = "admin";
    options.password = password_;
    auto started = gnmitarget::Target::Start(options);
    ASSERT_TRUE(started.ok()) << started.error().message();
    target_ = std::move(*started);
  }

  const std::string password_;
  std::string passwordFile_;
  std::unique_ptr<gnmitarget::Target> target_;
};

}  // namespace e2e
