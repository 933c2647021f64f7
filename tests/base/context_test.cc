/*
 * Covers what a Context carries: values, outgoing metadata, a deadline and cancellation. Deriving
 * gives a new context and leaves the parent as it was, while cancelling a parent reaches the
 * contexts derived from it. The later tests deal with CancelRegistration, whose lifetime decides
 * whether a callback may still run, including when it is dropped during the callback, from another
 * thread or from the callback itself.
 */
#include "platform/base/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace base {
namespace {

using namespace std::chrono_literals;

TEST(ContextTest, ValuesAreLayeredAndTyped) {
  const Context base = Context::Background().WithValue("config", std::make_shared<std::string>("a"));
  // The second "config" hides the first for lookups through layered only.
  const Context layered = base.WithValue("config", std::make_shared<std::string>("b"))
                              .WithValue("opts", std::make_shared<int>(3));

  EXPECT_EQ(*base.ValueAs<std::string>("config"), "a");  // the parent is unchanged
  EXPECT_EQ(*layered.ValueAs<std::string>("config"), "b");
  EXPECT_EQ(*layered.ValueAs<int>("opts"), 3);
  EXPECT_EQ(layered.ValueAs<int>("config"), nullptr);  // wrong type
  EXPECT_EQ(layered.Value("missing"), nullptr);
  EXPECT_EQ(base.Value("opts"), nullptr);
  EXPECT_EQ(Context::Background().Value("config"), nullptr);
}

TEST(ContextTest, NewMetadataReplacesTheOld) {
  const Context first =
      Context::Background().WithOutgoingMetadata({{"username", "admin"}, {"password", "secret"}});
  // Metadata is replaced as a whole, not merged by key: username and password are gone from
  // second.
  const Context second = first.WithOutgoingMetadata({{"authorization", "Bearer t"}});
  EXPECT_EQ(first.OutgoingMetadata().size(), 2u);
  EXPECT_EQ(second.OutgoingMetadata(), (Metadata{{"authorization", "Bearer t"}}));
  EXPECT_TRUE(Context::Background().OutgoingMetadata().empty());
}

TEST(ContextTest, EarlierDeadlineWins) {
  const auto now = Context::Clock::now();
  const Context background = Context::Background();
  EXPECT_FALSE(background.Deadline());
  // Both orders are tried, so neither "last one wins" nor "first one wins" would pass: 1h then 2h
  // and 2h then 1h both give 1h.
  EXPECT_EQ(background.WithDeadline(now + 1h).WithDeadline(now + 2h).Deadline(), now + 1h);
  EXPECT_EQ(background.WithDeadline(now + 2h).WithDeadline(now + 1h).Deadline(), now + 1h);

  EXPECT_FALSE(background.WithDeadline(now + 1h).Err());
  // The deadline is already past when it is set, so Err() must report it without any waiting or
  // cancel call.
  const Error expired = background.WithDeadline(now - 1s).Err();
  EXPECT_EQ(expired.message(), "context deadline exceeded");
  EXPECT_EQ(expired.code(), Code::kDeadlineExceeded);
}

TEST(ContextTest, CancelPropagatesDownAndFiresCallbacksOnce) {
  auto [parent, cancelParent] = Context::Background().WithCancel();
  // The value layer between parent and child makes the cancellation pass through a context that
  // has no cancel function of its own.
  auto [child, cancelChild] = parent.WithValue("k", 1).WithCancel();
  auto [sibling, cancelSibling] = parent.WithCancel();

  int parentCalls = 0, childCalls = 0;
  const CancelRegistration onParent = parent.OnCancel([&] { ++parentCalls; });
  const CancelRegistration onChild = child.OnCancel([&] { ++childCalls; });

  cancelSibling();  // a child's cancellation stays below it
  EXPECT_TRUE(sibling.Done());
  EXPECT_FALSE(parent.Done());
  EXPECT_EQ(parentCalls, 0);

  // Only the first of these three calls has an effect on the counts. The child is already
  // cancelled through its parent, so cancelChild() does not fire its callback again.
  cancelParent();
  cancelParent();
  cancelChild();
  EXPECT_EQ(parentCalls, 1);
  EXPECT_EQ(childCalls, 1);
  EXPECT_EQ(child.Err().message(), "context canceled");
  EXPECT_EQ(child.Err().code(), Code::kCancelled);

  int lateCalls = 0;
  const CancelRegistration late = child.OnCancel([&] { ++lateCalls; });  // runs at once
  EXPECT_EQ(lateCalls, 1);
  // A context derived from a cancelled one starts out cancelled.
  auto [grandchild, cancelGrandchild] = child.WithCancel();
  EXPECT_TRUE(grandchild.Done());
}

TEST(ContextTest, DroppedRegistrationDoesNotFire) {
  auto [context, cancel] = Context::Background().WithCancel();
  int kept = 0, dropped = 0;
  // The registration has to be held in a variable: a discarded return value would be destroyed at
  // once and take its callback with it.
  const CancelRegistration keep = context.OnCancel([&] { ++kept; });
  { const CancelRegistration drop = context.OnCancel([&] { ++dropped; }); }
  CancelRegistration moved = context.OnCancel([&] { ++dropped; });
  moved = CancelRegistration();  // assigning over a registration removes it too
  cancel();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(dropped, 0);
}

TEST(ContextTest, DroppingARegistrationWaitsForItsRunningCallback) {
  // The owner of a registration frees what its callback touches right after
  // dropping it, so the drop must not return while the callback still runs.
  auto [ctx, cancel] = base::Context::Background().WithCancel();
  std::atomic<bool> started{false}, finished{false};
  // Held by pointer so that reset() can drop it at a chosen moment, on a different thread from the
  // one running the callback.
  auto registration = std::make_unique<base::CancelRegistration>(ctx.OnCancel([&] {
    started = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    finished = true;
  }));
  // The callback runs on this thread. Spinning on started makes the reset meet a callback in
  // progress; otherwise the drop could come first, the callback would never run and finished would
  // stay false.
  std::thread canceller([cancel = cancel] { cancel(); });
  while (!started) std::this_thread::yield();
  registration.reset();
  EXPECT_TRUE(finished);
  canceller.join();
}

TEST(ContextTest, ACallbackMayDropItsOwnRegistration) {
  auto [ctx, cancel] = base::Context::Background().WithCancel();
  base::CancelRegistration registration;
  bool ran = false;
  // The counterpart of the test above: the drop comes from within the callback, where waiting for
  // it to finish would be waiting for itself. A mistake here shows as a hang, not as a failed
  // check. The variable is declared beforehand so that the lambda can refer to it.
  registration = ctx.OnCancel([&] {
    ran = true;
    registration = {};
  });
  cancel();
  EXPECT_TRUE(ran);
}

TEST(ContextTest, BackgroundIsNeverCancelled) {
  int calls = 0;
  // Registering is allowed and yields a registration, but the callback does not run.
  const CancelRegistration registration = Context::Background().OnCancel([&] { ++calls; });
  EXPECT_FALSE(Context::Background().Err());
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace base
