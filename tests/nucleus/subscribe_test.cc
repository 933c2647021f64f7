/*
 * Runs gNMI subscriptions against an in-process target, first through the blocking Gnmi::Subscribe
 * and then through SubscribeAsync. The blocking tests take the settings from the call context, let
 * responses pass through a queue and check the printed output by redirecting standard output to a
 * temporary file. The asynchronous tests give a Recorder to a StreamDriver and wait on it for
 * responses and for the end. Targets listen on port 0, so the system picks a free port and the
 * tests read the real address back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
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
    // Text already buffered belongs to the time before the capture, so it is flushed to the old
    // destination before the descriptor changes.
    std::fflush(stdout);
    file_ = std::tmpfile();
    // The duplicate keeps the real standard output open, since dup2 closes what the descriptor
    // referred to before.
    saved_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { restore(); std::fclose(file_); }
  std::string text() {
    // Restoring first flushes pending output into the file, so the read below sees it all. It also
    // ends the capture: anything printed after text() goes to the real output.
    restore();
    // The redirected descriptor shares its file offset with file_, so the position is at the end
    // of the written text and has to be moved back before reading.
    std::rewind(file_);
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
    return out;
  }

 private:
  void restore() {
    // A value of -1 means the output is already restored, which lets the destructor call this
    // again after text().
    if (saved_ >= 0) {
      // The flush has to precede dup2, or buffered text would end up on the real output instead of
      // in the file.
      std::fflush(stdout);
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
      saved_ = -1;
    }
  }
  FILE* file_;
  int saved_ = -1;
};

// Adds the subscription options to the context that contextFor fills with the address; a transport
// needs both to dial and subscribe.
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
  // Taken before the expectations, so that their failure messages reach the real output and not
  // the file.
  std::string out = capture.text();
  EXPECT_FALSE(err) << err.message();
  EXPECT_TRUE(queue->Closed());
  EXPECT_NE(out.find("/interfaces/interface[name="), std::string::npos) << out;
  EXPECT_NE(out.find("/name = "), std::string::npos) << out;

  // The queue served its one subscription.
  base::Error again = transport.Subscribe(subscribeContext((*target)->address(), options), {});
  // The first subscription left the queue closed, so a second one on the same transport has to
  // fail instead of printing nothing.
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
  // The thread gets its own copy of the cancel function. Subscribe blocks this thread, so the
  // cancellation has to come from another one.
  std::thread stopper([cancel = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel();
  });
  StdoutCapture capture;
  base::Error err = transport.Subscribe(ctx, {});
  std::string out = capture.text();
  // Joined before any assertion that could leave the test, since destroying a thread that is still
  // joinable terminates the process.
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
  // Declared before the transport because the printer holds a reference to it.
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
  // At least two responses are needed for the first and the last to be different ones: an update
  // and the closing sync response.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), gnmi::SubscribeResponse::kUpdate);
  EXPECT_EQ(seen.back(), gnmi::SubscribeResponse::kSyncResponse);
}

TEST(GnmiSubscribeTest, WithoutQueueOrOptionsIsAClearError) {
  // The background context has no entries either, so the expected message also shows that the
  // queue is checked before the context.
  Gnmi withoutQueue(nullptr);
  EXPECT_EQ(withoutQueue.Subscribe(base::Context::Background(), {}).message(),
            "subscribe: the transport has no response queue");
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok());
  Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(0));
  // This context has an address but no subscription options, which sets it apart from the case
  // above.
  EXPECT_EQ(transport.Subscribe(contextFor((*target)->address()), {}).message(),
            "call context has no \"opts\" entry");
}

TEST(GnmiSubscribeDeathTest, AnErrorResponseEndsTheProcessWithStatusOne) {
  // The threadsafe style starts the test binary anew for the child instead of continuing from a
  // fork, which matters because earlier tests may have left threads or locks behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  gnmitarget::TargetOptions targetOptions;
  targetOptions.address = "127.0.0.1:0";
  targetOptions.fault = "subscribe-error";
  gnmi::SubscribeOptions options;
  options.Mode = "stream";
  options.Paths = gnmi::SplitPaths({"/interfaces"});
  // Runs in the child process and starts its own target there. Exit codes 9 (the target did not
  // start) and 8 (Subscribe returned) differ from the expected 1, so neither can pass for the exit
  // being tested.
  auto subscribeAndPrint = [&] {
    auto target = gnmitarget::Target::Start(targetOptions);
    if (!target.ok()) std::_Exit(9);
    Gnmi transport(nullptr, std::make_shared<gnmi::ResponseQueue>(0));
    (void)transport.Subscribe(subscribeContext((*target)->address(), options), {});
    std::_Exit(8);
  };
  EXPECT_EXIT(subscribeAndPrint(), ::testing::ExitedWithCode(1), "");
}

// What an asynchronous subscription told: the kinds of its responses and its end.
class Recorder final : public gnmi::SubscribeHandler {
 public:
  void OnResponse(const gnmi::SubscribeResponse& response) override {
    std::lock_guard lock(mutex_);
    seen_.push_back(response.response_case());
    changed_.notify_all();
  }
  void OnEnd(base::Error err) override {
    std::lock_guard lock(mutex_);
    end_ = std::move(err);
    // Ends are counted, not just flagged, so that a second call would be noticed. The error is
    // stored under the same lock, so a waiter that sees the count also sees the error.
    ++ends_;
    changed_.notify_all();
  }
  // Waits (boundedly) for the first response; true when one came.
  bool WaitForResponse() {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so a response that came before this call is not
    // missed, and spurious wakeups do not end the wait.
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return !seen_.empty(); });
  }
  // Waits (boundedly) for the end; its error, or a note that none came.
  base::Error WaitForEnd() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [&] { return ends_ > 0; }))
      return base::UnknownError("no end within 10s");
    return end_;
  }
  int Ends() {
    std::lock_guard lock(mutex_);
    return ends_;
  }
  std::vector<gnmi::SubscribeResponse::ResponseCase> Seen() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while further responses
    // arrive.
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<gnmi::SubscribeResponse::ResponseCase> seen_;
  base::Error end_;
  int ends_ = 0;
};

// Without a thread of the caller's: a once stream tells every response in
// order and ends without an error when the device ends it; a stream mode
// one runs until its context is cancelled.
TEST(GnmiSubscribeAsyncTest, TellsEveryResponseThenTheEnd) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  gnmi::StreamDriver driver;
  auto once = std::make_shared<Recorder>();
  SubscribeAsync(subscribeContext((*target)->address(),
                                  {.Mode = "once", .Paths = gnmi::SplitPaths({"/interfaces/interface[name=*]/name"})}),
                 once, driver);
  // Waiting for the end first makes the list below complete; read earlier, it might lack the sync
  // response.
  base::Error end = once->WaitForEnd();
  EXPECT_FALSE(end) << end.message();
  std::vector<gnmi::SubscribeResponse::ResponseCase> seen = once->Seen();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), gnmi::SubscribeResponse::kUpdate);
  EXPECT_EQ(seen.back(), gnmi::SubscribeResponse::kSyncResponse);

  auto stream = std::make_shared<Recorder>();
  auto [ctx, cancel] = subscribeContext((*target)->address(),
                                        {.Mode = "stream", .StreamMode = "sample", .SampleInterval = 20'000'000,
                                         .Paths = gnmi::SplitPaths({"/interfaces/interface[name=*]/state/counters"})})
                           .WithCancel();
  SubscribeAsync(ctx, stream, driver);
  // A response proves that the stream is running, so the cancellation below ends a live
  // subscription and not one still being set up.
  ASSERT_TRUE(stream->WaitForResponse());
  EXPECT_EQ(stream->Ends(), 0);
  cancel();
  EXPECT_EQ(stream->WaitForEnd().code(), base::Code::kCancelled);
  EXPECT_EQ(stream->Ends(), 1);
}

// A subscription that cannot start ends before the call returns, once.
TEST(GnmiSubscribeAsyncTest, OneThatCannotStartEndsAtOnce) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  const gnmi::SubscribeOptions stream{.Mode = "stream", .Paths = gnmi::SplitPaths({"/interfaces"})};
  auto [cancelled, cancel] = subscribeContext((*target)->address(), stream).WithCancel();
  // Cancelled before the context is used, so the first case starts with a context that is already
  // done.
  cancel();
  struct Case {
    const char* name;
    base::Context ctx;
    base::Code code;
  };
  const Case cases[] = {
      {"cancelled", cancelled, base::Code::kCancelled},
      {"poll mode", subscribeContext((*target)->address(), {.Mode = "poll", .Paths = stream.Paths}),
       base::Code::kInvalidArgument},
      {"no options", contextFor((*target)->address()), base::Code::kInvalidArgument},
  };
  gnmi::StreamDriver driver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = std::make_shared<Recorder>();
    SubscribeAsync(c.ctx, recorder, driver);
    // Ends() does not wait, so a count of 1 here shows that the end was told before SubscribeAsync
    // returned. Calling WaitForEnd first would hide a late end.
    EXPECT_EQ(recorder->Ends(), 1);
    EXPECT_EQ(recorder->WaitForEnd().code(), c.code) << recorder->WaitForEnd().message();
    EXPECT_TRUE(recorder->Seen().empty());
  }
}

}  // namespace
}  // namespace nucleus
