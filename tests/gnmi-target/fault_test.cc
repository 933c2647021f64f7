/*
 * Starts a target in one fault mode at a time and pins down exactly how its answers depart from
 * normal ones. StartFault brings up the server, Probe and Names ask for the same interface name
 * leaves through Get and Subscribe, and Open with UntilSync drives a stream up to its first sync
 * response. The example device has six interfaces, so the counts follow from that: six updates, or
 * seven responses with the sync response.
 */
#include <gtest/gtest.h>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

class FaultTest : public TargetTest {
 protected:
  // Can be called again within a test: Start replaces both the target and the client, so each mode
  // gets a server with a fresh tree.
  void StartFault(const std::string& mode) {
    TargetOptions options;
    options.fault = mode;
    Start(options);
  }
  base::Result<gnmi::GetResponse> Probe() { return client->Get(ctx, GetOf("/interfaces/interface[name=*]/name")); }

  static gnmi::SubscribeRequest Names(gnmi::SubscriptionList::Mode mode) {
    gnmi::SubscribeRequest request;
    request.mutable_subscribe()->set_mode(mode);
    *request.mutable_subscribe()->add_subscription()->mutable_path() = PathOfText("/interfaces/interface[name=*]/name");
    return request;
  }

  // Sends the request but leaves the client's side of the stream open, which POLL and the
  // half-close test depend on. Returns null when the stream cannot be opened, so callers check
  // before using it.
  std::unique_ptr<gnmi::SubscribeStream> Open(const gnmi::SubscribeRequest& request, const base::Context& call) {
    auto stream = client->Subscribe(call);
    EXPECT_TRUE(stream.ok());
    if (!stream.ok()) return nullptr;
    // Write gives back an error value that is false on success.
    EXPECT_FALSE((*stream)->Write(request));
    return std::move(*stream);
  }

  // The responses up to and including the first sync response.
  static std::vector<gnmi::SubscribeResponse> UntilSync(gnmi::SubscribeStream& stream) {
    std::vector<gnmi::SubscribeResponse> responses;
    // The empty check comes first because back() on an empty vector is undefined.
    while (responses.empty() || !responses.back().sync_response()) {
      auto response = stream.Read();
      EXPECT_TRUE(response.ok() && *response != nullptr) << "no sync response";
      // EXPECT only records the failure, so the loop has to stop itself before the null response
      // is dereferenced.
      if (!response.ok() || *response == nullptr) break;
      responses.push_back(**response);
    }
    return responses;
  }
};

TEST_F(FaultTest, OnceWaitsForHalfCloseEndsOnlyAfterTheClientDoes) {
  StartFault("once-waits-for-half-close");
  // Without the half-close the stream stays open past its sync response.
  base::Context shortCall = base::Context::Background().WithTimeout(std::chrono::milliseconds(300));
  auto open = Open(Names(gnmi::SubscriptionList::ONCE), shortCall);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(UntilSync(*open).size(), 7u);
  // The target is still waiting for the half-close, so this read ends only when the 300 ms
  // deadline passes.
  EXPECT_EQ(open->Read().error().code(), base::Code::kDeadlineExceeded);

  // The second half uses the generated stub directly, because its stream offers WritesDone, the
  // half-close this mode waits for.
  auto stub = gnmi::gNMI::NewStub(client->channel());
  grpc::ClientContext call;
  call.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
  auto stream = stub->Subscribe(&call);
  ASSERT_TRUE(stream->Write(Names(gnmi::SubscriptionList::ONCE)));
  ASSERT_TRUE(stream->WritesDone());
  gnmi::SubscribeResponse response;
  int responses = 0;
  while (stream->Read(&response)) ++responses;
  EXPECT_EQ(responses, 7);
  // The variable still holds the last message read, so this also shows that the sync response came
  // after the six updates.
  EXPECT_TRUE(response.sync_response());
  EXPECT_TRUE(stream->Finish().ok());
}

TEST_F(FaultTest, PollWithoutSyncAnswersPollsWithUpdatesAlone) {
  StartFault("poll-without-sync");
  auto stream = Open(Names(gnmi::SubscriptionList::POLL), ctx);
  ASSERT_NE(stream, nullptr);
  // The first round still ends in a sync response; only the answers to polls leave it out.
  EXPECT_EQ(UntilSync(*stream).size(), 7u);
  gnmi::SubscribeRequest poll;
  // Touching the empty poll message is enough to select it in the request's oneof.
  poll.mutable_poll();
  // Two polls answered back to back: no sync response between their updates.
  ASSERT_FALSE(stream->Write(poll));
  ASSERT_FALSE(stream->Write(poll));
  // Two polls of six names make twelve responses. A sync response after the first poll would turn
  // up at index 6 and fail the check.
  for (int i = 0; i < 12; ++i) {
    auto response = stream->Read();
    ASSERT_TRUE(response.ok() && *response != nullptr);
    EXPECT_TRUE((*response)->has_update()) << "response " << i;
  }
}

TEST_F(FaultTest, SetResultsLeaveTheTreeAsItWas) {
  const struct {
    std::string mode;
    // The request below holds one delete, one replace and one update, so a result for each
    // operation makes three.
    int results;
  } cases[] = {{"set-results-invalid", 3}, {"set-results-empty", 0}};
  for (const auto& [mode, results] : cases) {
    SCOPED_TRACE(mode);
    StartFault(mode);
    gnmi::SetRequest request;
    *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet4]");
    // Replace and update carry the same path and value, so the results for both must name the same
    // path.
    for (auto* updates : {request.mutable_replace(), request.mutable_update()}) {
      gnmi::Update& update = *updates->Add();
      *update.mutable_path() = PathOfText("/interfaces/interface[name=Ethernet3]/config/description");
      update.mutable_val()->set_string_val("changed");
    }
    auto response = client->Set(ctx, request);
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_GT(response->timestamp(), 0);
    ASSERT_EQ(response->response_size(), results);
    // Results follow the order delete, replace, update: index 0 is the deleted interface, 1 and 2
    // are the description.
    for (int i = 0; i < results; ++i) {
      EXPECT_EQ(response->response(i).op(), gnmi::UpdateResult::INVALID);
      EXPECT_EQ(PathString({}, response->response(i).path()),
                i == 0 ? "/interfaces/interface[name=Ethernet4]"
                       : "/interfaces/interface[name=Ethernet3]/config/description");
    }
    // Ethernet3 has no description to begin with, so finding one would mean that the replace or
    // the update had taken effect.
    EXPECT_EQ(client->Get(ctx, GetOf("/interfaces/interface[name=Ethernet3]/config/description")).error().code(),
              base::Code::kNotFound);
    // The interface named in the delete must still be there.
    EXPECT_TRUE(client->Get(ctx, GetOf("/interfaces/interface[name=Ethernet4]")).ok());
  }
}

TEST_F(FaultTest, ValuelessUpdateKeepsPathsAndDropsValues) {
  StartFault("valueless-update");
  auto response = Probe();
  ASSERT_TRUE(response.ok()) << response.error().message();
  ASSERT_EQ(response->notification(0).update_size(), 6);
  for (const gnmi::Update& update : response->notification(0).update()) {
    // Element 2 is the leaf itself in /interfaces/interface/name, counted from 0.
    EXPECT_EQ(update.path().elem(2).name(), "name");
    EXPECT_FALSE(update.has_val());
  }
  auto stream = Open(Names(gnmi::SubscriptionList::ONCE), ctx);
  ASSERT_NE(stream, nullptr);
  std::vector<gnmi::SubscribeResponse> responses = UntilSync(*stream);
  ASSERT_EQ(responses.size(), 7u);
  // Stops one short of the end, as the last response is the sync response and carries no update.
  for (size_t i = 0; i + 1 < responses.size(); ++i) {
    ASSERT_EQ(responses[i].update().update_size(), 1);
    EXPECT_FALSE(responses[i].update().update(0).has_val());
  }
}

TEST_F(FaultTest, EmptyAnswerHoldsNotificationsWithoutUpdates) {
  StartFault("empty-answer");
  // Two paths are asked for, to show that each still gets its own notification, with a timestamp
  // but no updates.
  gnmi::GetRequest request = GetOf("/interfaces");
  *request.add_path() = PathOfText("/interfaces/interface[name=Ethernet1]/state");
  auto response = client->Get(ctx, request);
  ASSERT_TRUE(response.ok()) << response.error().message();
  ASSERT_EQ(response->notification_size(), 2);
  for (const gnmi::Notification& notification : response->notification()) {
    EXPECT_GT(notification.timestamp(), 0);
    EXPECT_EQ(notification.update_size(), 0);
  }
  auto stream = Open(Names(gnmi::SubscriptionList::ONCE), ctx);
  ASSERT_NE(stream, nullptr);
  // With no updates to send, only the sync response is left.
  EXPECT_EQ(UntilSync(*stream).size(), 1u);
}

TEST_F(FaultTest, SilentNeverAnswers) {
  StartFault("silent");
  // The fixture's own context would keep a call waiting for up to ten seconds.
  base::Context shortCall = base::Context::Background().WithTimeout(std::chrono::milliseconds(300));
  EXPECT_EQ(client->Get(shortCall, GetOf("/interfaces")).error().code(), base::Code::kDeadlineExceeded);
  EXPECT_EQ(client->Capabilities(shortCall, {}).error().code(), base::Code::kDeadlineExceeded);
}

TEST_F(FaultTest, ErrorFailsGetOnly) {
  StartFault("error");
  EXPECT_EQ(Probe().error().code(), base::Code::kInternal);
  // Capabilities still works, which tells this mode apart from a server that is down.
  EXPECT_TRUE(client->Capabilities(ctx, {}).ok());
}

TEST_F(FaultTest, UnknownPathAnswersLeavesOutsideTheModel) {
  StartFault("unknown-path");
  auto response = Probe();
  ASSERT_TRUE(response.ok()) << response.error().message();
  ASSERT_EQ(response->notification(0).update_size(), 6);
  // The value still names the interface while the last path element is replaced: "Ethernet1"
  // arrives at /interfaces/interface[name=Ethernet1]/bogus.
  for (const gnmi::Update& update : response->notification(0).update())
    EXPECT_EQ(PathString({}, update.path()), "/interfaces/interface[name=" + update.val().string_val() + "]/bogus");
}

TEST_F(FaultTest, JsonIetfAnswersAProtoRequestInJson) {
  StartFault("json-ietf");
  // Probe asks for PROTO, the default of GetOf, so the JSON answer goes against the request.
  auto response = Probe();
  ASSERT_TRUE(response.ok()) << response.error().message();
  ASSERT_EQ(response->notification(0).update_size(), 6);
  const gnmi::Update& update = response->notification(0).update(0);
  EXPECT_EQ(update.val().value_case(), gnmi::TypedValue::kJsonIetfVal);
  // The value is JSON text, so a string keeps its quotes: the interface Ethernet1 is answered as
  // "Ethernet1" with the quotation marks included.
  EXPECT_EQ(update.val().json_ietf_val(), "\"" + update.path().elem(1).key().at("name") + "\"");
}

TEST_F(FaultTest, SubscribeErrorFollowsTheInitialUpdates) {
  StartFault("subscribe-error");
  gnmi::SubscribeRequest request;
  request.mutable_subscribe()->set_mode(gnmi::SubscriptionList::ONCE);
  *request.mutable_subscribe()->add_subscription()->mutable_path() = PathOfText("/interfaces/interface[name=*]/name");
  // UntilSync does not fit here, because this stream carries an error response where the sync
  // response would be.
  auto stream = client->Subscribe(ctx);
  ASSERT_TRUE(stream.ok());
  ASSERT_FALSE((*stream)->Write(request));
  int updates = 0;
  while (true) {
    auto response = (*stream)->Read();
    ASSERT_TRUE(response.ok() && *response != nullptr) << "no error response";
    ASSERT_FALSE((*response)->sync_response());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const gnmi::Error* error = (*response)->has_error() ? &(*response)->error() : nullptr;
#pragma GCC diagnostic pop
    if (error != nullptr) {
      EXPECT_FALSE(error->message().empty());
      break;
    }
    // Counts updates instead of responses, so the total does not depend on how they are grouped
    // into notifications.
    updates += (*response)->update().update_size();
  }
  EXPECT_EQ(updates, 6);
}

TEST_F(FaultTest, UnknownModesAreRefused) {
  TargetOptions options;
  options.fault = "flaky";
  // Calls Target::Start directly, since the fixture's Start treats a refusal as a test failure.
  auto started = Target::Start(options);
  ASSERT_FALSE(started.ok());
  // The message must list the valid modes, and "silent" stands for them here.
  EXPECT_NE(started.error().message().find("silent"), std::string::npos) << started.error().message();
}

}  // namespace
}  // namespace gnmitarget::testing
