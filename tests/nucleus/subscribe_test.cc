#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "gnmiclient/client.h"
#include "gnmiclient/path.h"
#include "nucleus/gnmi_transport.h"
#include "tests/nucleus/callContext.h"
#include "tools/gnmi-target/target.h"

namespace nucleus {
namespace {

// Captures what the process writes to standard output while alive.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { restore(); std::fclose(file_); }
  std::string text() {
    restore();
    std::rewind(file_);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
    return out;
  }

 private:
  void restore() {
    if (saved_ >= 0) {
      std::fflush(stdout);
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  FILE* file_;
  int saved_ = -1;
};

base::Context subscribeContext(const std::string& address, gnmi::SubscribeOptions options) {
  return WithSubscribeOptions(contextFor(address), std::make_shared<gnmi::SubscribeOptions>(std::move(options)));
}

TEST(GnmiSubscribeTest, OnceSubscriptionPrintsItsUpdatesAndEndsCleanly) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  auto queue = std::make_shared<gnmi::ResponseQueue>(0);
  Gnmi transport(nullptr, queue);
  gnmi::SubscribeOptions options{.Mode = "once", .Paths = gnmi::SplitPaths({"/interfaces/interface[name=*]/name"})};

  StdoutCapture capture;
  base::Error err = transport.Subscribe(subscribeContext((*target)->address(), options), {});
  std::string out = capture.text();
  EXPECT_FALSE(err) << err.message();
  EXPECT_TRUE(queue->Closed());
  EXPECT_NE(out.find("/interfaces/interface[name="), std::string::npos) << out;
  EXPECT_NE(out.find("/name = "), std::string::npos) << out;

  // The queue served its one subscription.
  base::Error again = transport.Subscribe(subscribeContext((*target)->address(), options), {});
  ASSERT_TRUE(again);
  EXPECT_NE(again.message().find("closed"), std::string::npos);
}

TEST(GnmiSubscribeTest, StreamIsPrintedUntilCancelled) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  auto queue = std::make_shared<gnmi::ResponseQueue>(4);
  Gnmi transport(nullptr, queue);
  gnmi::SubscribeOptions options{.Mode = "stream", .StreamMode = "sample", .SampleInterval = 20'000'000,
                                 .Paths = gnmi::SplitPaths({"/interfaces/interface[name=*]/state/counters"})};
  auto [ctx, cancel] = subscribeContext((*target)->address(), options).WithCancel();
  std::thread stopper([cancel = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel();
  });
  StdoutCapture capture;
  base::Error err = transport.Subscribe(ctx, {});
  std::string out = capture.text();
  stopper.join();
  EXPECT_TRUE(err);  // cancelled by us
  EXPECT_TRUE(queue->Closed());
  EXPECT_NE(out.find("/state/counters/"), std::string::npos) << out;
}

// A printer given to the transport sees every response in order, the sync
// response included, and nothing goes to standard output.
TEST(GnmiSubscribeTest, AGivenPrinterShowsEveryResponse) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  std::vector<gnmi::SubscribeResponse::ResponseCase> seen;
  Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(0), [&](const gnmi::SubscribeResponse& response) {
    seen.push_back(response.response_case());
    return base::Error();
  });
  gnmi::SubscribeOptions options{.Mode = "once", .Paths = gnmi::SplitPaths({"/interfaces/interface[name=*]/name"})};
  StdoutCapture capture;
  base::Error err = transport.Subscribe(subscribeContext((*target)->address(), options), {});
  EXPECT_EQ(capture.text(), "");
  EXPECT_FALSE(err) << err.message();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), gnmi::SubscribeResponse::kUpdate);
  EXPECT_EQ(seen.back(), gnmi::SubscribeResponse::kSyncResponse);
}

TEST(GnmiSubscribeTest, WithoutQueueOrOptionsIsAClearError) {
  Gnmi withoutQueue(nullptr);
  EXPECT_EQ(withoutQueue.Subscribe(base::Context::Background(), {}).message(),
            "subscribe: the transport has no response queue");
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok());
  Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(0));
  EXPECT_EQ(transport.Subscribe(contextFor((*target)->address()), {}).message(),
            "call context has no \"opts\" entry");
}

TEST(GnmiSubscribeDeathTest, AnErrorResponseEndsTheProcessWithStatusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gnmitarget::TargetOptions targetOptions;
  targetOptions.address = "127.0.0.1:0";
  targetOptions.fault = "subscribe-error";
  gnmi::SubscribeOptions options;
  options.Mode = "stream";
  options.Paths = gnmi::SplitPaths({"/interfaces"});
  auto subscribeAndPrint = [&] {
    auto target = gnmitarget::Target::Start(targetOptions);
    if (!target.ok()) std::_Exit(9);
    Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(0));
    (void)transport.Subscribe(subscribeContext((*target)->address(), options), {});
    std::_Exit(8);
  };
  EXPECT_EXIT(subscribeAndPrint(), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace nucleus
