/*
 * Exercises the target's Subscribe RPC end to end through a real client stream, covering once,
 * poll, on-change and sampled subscriptions as well as rejected requests. Tests start the target,
 * build a request, open a stream with it and compare what is read back as "path=value" strings.
 * The initial updates have to be drained up to the sync response before later changes are read,
 * because both arrive in order on the same stream. Changes are provoked through the fixture's
 * target object, or by its own timer, while the stream stays open.
 */
#include <gtest/gtest.h>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

class SubscribeTest : public TargetTest {
 protected:
  // Builds a list holding a single subscription. The last two arguments matter to STREAM requests,
  // so ONCE and POLL callers leave them at their defaults.
  static gnmi::SubscribeRequest Request(gnmi::SubscriptionList::Mode mode, const std::string& path,
                                        gnmi::SubscriptionMode streamMode = gnmi::TARGET_DEFINED,
                                        uint64_t sampleInterval = 0) {
    gnmi::SubscribeRequest request;
    gnmi::SubscriptionList* list = request.mutable_subscribe();
    list->set_mode(mode);
    list->set_encoding(gnmi::PROTO);
    gnmi::Subscription* subscription = list->add_subscription();
    *subscription->mutable_path() = PathOfText(path);
    subscription->set_mode(streamMode);
    subscription->set_sample_interval(sampleInterval);
    return request;
  }

  // Returns null if the call cannot be opened, so callers assert on the result before
  // dereferencing it. A request the target refuses still yields a stream here; the refusal shows
  // up at the first Read.
  std::unique_ptr<gnmi::SubscribeStream> Open(const gnmi::SubscribeRequest& request) {
    auto stream = client->Subscribe(ctx);
    EXPECT_TRUE(stream.ok()) << stream.error().message();
    if (!stream.ok()) return nullptr;
    base::Error err = (*stream)->Write(request);
    EXPECT_FALSE(err) << err.message();
    // The stream is held by a unique_ptr inside the result, so it has to be moved out.
    return std::move(*stream);
  }

  // Reads up to and including the next sync response; the paths and values of
  // the updates read on the way, as "path=value".
  static std::vector<std::string> UntilSync(gnmi::SubscribeStream& stream) {
    std::vector<std::string> seen;
    while (true) {
      auto response = stream.Read();
      EXPECT_TRUE(response.ok()) << response.error().message();
      // A successful read of null means the stream ended normally. Both that and an error must
      // leave the loop, or it would never finish.
      if (!response.ok() || *response == nullptr) {
        ADD_FAILURE() << "stream ended before its sync response";
        return seen;
      }
      if ((*response)->sync_response()) return seen;
      for (const gnmi::Update& update : (*response)->update().update())
        seen.push_back(PathString((*response)->update().prefix(), update.path()) + "=" + Text(update.val()));
    }
  }

  // Unsigned values become decimal text, so 7 gives "7"; a value that is neither unsigned nor a
  // string gives an empty string.
  static std::string Text(const gnmi::TypedValue& value) {
    return value.has_uint_val() ? std::to_string(value.uint_val()) : value.string_val();
  }

  // The updates of the next response that holds any.
  static std::vector<std::string> NextUpdates(gnmi::SubscribeStream& stream) {
    // Reads one response, blocking until it arrives. A sync response fails the expectation, so
    // UntilSync has to run first.
    auto response = stream.Read();
    EXPECT_TRUE(response.ok() && *response != nullptr && (*response)->has_update());
    std::vector<std::string> seen;
    // EXPECT does not stop the function, so the result is checked again before it is dereferenced.
    if (response.ok() && *response != nullptr)
      for (const gnmi::Update& update : (*response)->update().update())
        seen.push_back(PathString((*response)->update().prefix(), update.path()) + "=" + Text(update.val()));
    return seen;
  }
};

TEST_F(SubscribeTest, OnceSendsUpdatesThenSyncThenEnds) {
  Start();
  auto stream = Open(Request(gnmi::SubscriptionList::ONCE, "/interfaces/interface[name=*]/name"));
  ASSERT_NE(stream, nullptr);
  std::vector<std::string> updates = UntilSync(*stream);
  EXPECT_EQ(updates.size(), 6u);
  // Searches the list rather than indexing it, so the test does not depend on the order of
  // interfaces.
  EXPECT_NE(std::find(updates.begin(), updates.end(), "/interfaces/interface[name=Loopback0]/name=Loopback0"),
            updates.end());
  // After the sync, ONCE must close without an error: the read succeeds and yields null.
  auto end = stream->Read();
  ASSERT_TRUE(end.ok()) << end.error().message();
  EXPECT_EQ(*end, nullptr);
}

TEST_F(SubscribeTest, PollAnswersEachPollWithFreshValues) {
  Start();
  const std::string path = "/interfaces/interface[name=Ethernet2]/state/counters/in-octets";
  auto stream = Open(Request(gnmi::SubscriptionList::POLL, path));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(UntilSync(*stream), std::vector<std::string>{path + "=67867967"});
  // The setter returns an error object that is true on failure, hence ASSERT_FALSE.
  ASSERT_FALSE(target->SetInterfaceCounter("Ethernet2", "in-octets", 70000000));
  gnmi::SubscribeRequest poll;
  // Calling the mutable accessor is enough to select the poll field, which has no content to fill
  // in.
  poll.mutable_poll();
  ASSERT_FALSE(stream->Write(poll));
  EXPECT_EQ(UntilSync(*stream), std::vector<std::string>{path + "=70000000"});
  // Anything but a poll after the list is a protocol error.
  ASSERT_FALSE(stream->Write(Request(gnmi::SubscriptionList::POLL, path)));
  // The write itself succeeds; the rejection arrives with the next read.
  EXPECT_EQ(stream->Read().error().code(), base::Code::kInvalidArgument);
}

TEST_F(SubscribeTest, StreamOnChangeSendsOnlyWhatChanged) {
  Start();
  auto stream = Open(Request(gnmi::SubscriptionList::STREAM, "/interfaces/interface[name=*]/state/counters",
                             gnmi::ON_CHANGE));
  ASSERT_NE(stream, nullptr);
  EXPECT_GT(UntilSync(*stream).size(), 6u);
  ASSERT_FALSE(target->SetInterfaceCounter("Ethernet3", "in-errors", 7));
  // Comparing the whole vector also proves that unchanged counters are not sent again.
  EXPECT_EQ(NextUpdates(*stream),
            std::vector<std::string>{"/interfaces/interface[name=Ethernet3]/state/counters/in-errors=7"});
  // This response must hold one update only, the moved Ethernet1 counter, and not the earlier
  // in-errors change.
  target->Touch();
  EXPECT_EQ(NextUpdates(*stream),
            std::vector<std::string>{"/interfaces/interface[name=Ethernet1]/state/counters/in-octets=982451654"});
  EXPECT_EQ(target->SetInterfaceCounter("Ethernet99", "in-errors", 7).code(), base::Code::kNotFound);
}

TEST_F(SubscribeTest, CounterIntervalMovesCountersByItself) {
  TargetOptions options;
  // With a 5 ms interval the counter moves without any call to SetInterfaceCounter or Touch.
  options.counterInterval = std::chrono::milliseconds(5);
  Start(options);
  const std::string path = "/interfaces/interface[name=Ethernet2]/state/counters/in-octets";
  auto stream = Open(Request(gnmi::SubscriptionList::STREAM, path, gnmi::ON_CHANGE));
  ASSERT_NE(stream, nullptr);
  std::vector<std::string> initial = UntilSync(*stream);
  // Asserted, not just expected, because element 0 is read below.
  ASSERT_EQ(initial.size(), 1u);
  std::vector<std::string> moved = NextUpdates(*stream);
  ASSERT_EQ(moved.size(), 1u);
  // Only a difference is checked, since the exact value depends on how many intervals have passed.
  EXPECT_NE(moved[0], initial[0]);
}

TEST_F(SubscribeTest, StreamSampleRepeatsEveryInterval) {
  Start();
  const std::string path = "/interfaces/interface[name=Ethernet1]/name";
  // gNMI gives sample intervals in nanoseconds, so 20'000'000 is 20 ms.
  auto stream = Open(Request(gnmi::SubscriptionList::STREAM, path, gnmi::SAMPLE, 20'000'000));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(UntilSync(*stream), std::vector<std::string>{path + "=Ethernet1"});
  // Nothing changes, yet every interval brings the value again.
  for (int sample = 0; sample < 3; ++sample) EXPECT_EQ(NextUpdates(*stream), std::vector<std::string>{path + "=Ethernet1"});
}

TEST_F(SubscribeTest, MalformedSubscriptionsAreRejected) {
  Start();
  gnmi::SubscribeRequest poll;
  poll.mutable_poll();
  gnmi::SubscribeRequest empty = Request(gnmi::SubscriptionList::ONCE, "/interfaces");
  // Clearing the entries keeps the subscribe field set, so this is a list without subscriptions,
  // unlike the poll case, which sends no list at all.
  empty.mutable_subscribe()->clear_subscription();
  const std::pair<gnmi::SubscribeRequest, base::Code> cases[] = {
      {poll, base::Code::kInvalidArgument},
      {empty, base::Code::kInvalidArgument},
      {Request(gnmi::SubscriptionList::ONCE, "/interfaces/interface[name=Nowhere]"), base::Code::kNotFound},
  };
  for (const auto& [request, code] : cases) {
    // Each case needs its own stream, because an error ends the one it occurs on.
    auto stream = Open(request);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Read().error().code(), code) << request.DebugString();
  }
}

}  // namespace
}  // namespace gnmitarget::testing
