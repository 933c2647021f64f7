#include <gtest/gtest.h>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

class FaultTest : public TargetTest {
 protected:
  void StartFault(const std::string& mode) {
    TargetOptions options;
    options.fault = mode;
    Start(options);
  }
  base::Result<gnmi::GetResponse> Probe() { return client->Get(ctx, GetOf("/interfaces/interface[name=*]/name")); }
};

TEST_F(FaultTest, SilentNeverAnswers) {
  StartFault("silent");
  base::Context shortCall = base::Context::Background().WithTimeout(std::chrono::milliseconds(300));
  EXPECT_EQ(client->Get(shortCall, GetOf("/interfaces")).error().code(), base::Code::kDeadlineExceeded);
  EXPECT_EQ(client->Capabilities(shortCall, {}).error().code(), base::Code::kDeadlineExceeded);
}

TEST_F(FaultTest, ErrorFailsGetOnly) {
  StartFault("error");
  EXPECT_EQ(Probe().error().code(), base::Code::kInternal);
  EXPECT_TRUE(client->Capabilities(ctx, {}).ok());
}

TEST_F(FaultTest, UnknownPathAnswersLeavesOutsideTheModel) {
  StartFault("unknown-path");
  auto response = Probe();
  ASSERT_TRUE(response.ok()) << response.error().message();
  ASSERT_EQ(response->notification(0).update_size(), 6);
  for (const gnmi::Update& update : response->notification(0).update())
    EXPECT_EQ(PathString({}, update.path()), "/interfaces/interface[name=" + update.val().string_val() + "]/bogus");
}

TEST_F(FaultTest, JsonIetfAnswersAProtoRequestInJson) {
  StartFault("json-ietf");
  auto response = Probe();
  ASSERT_TRUE(response.ok()) << response.error().message();
  ASSERT_EQ(response->notification(0).update_size(), 6);
  const gnmi::Update& update = response->notification(0).update(0);
  EXPECT_EQ(update.val().value_case(), gnmi::TypedValue::kJsonIetfVal);
  EXPECT_EQ(update.val().json_ietf_val(), "\"" + update.path().elem(1).key().at("name") + "\"");
}

TEST_F(FaultTest, SubscribeErrorFollowsTheInitialUpdates) {
  StartFault("subscribe-error");
  gnmi::SubscribeRequest request;
  request.mutable_subscribe()->set_mode(gnmi::SubscriptionList::ONCE);
  *request.mutable_subscribe()->add_subscription()->mutable_path() = PathOfText("/interfaces/interface[name=*]/name");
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
    updates += (*response)->update().update_size();
  }
  EXPECT_EQ(updates, 6);
}

TEST_F(FaultTest, UnknownModesAreRefused) {
  TargetOptions options;
  options.fault = "flaky";
  auto started = Target::Start(options);
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().message().find("silent"), std::string::npos) << started.error().message();
}

}  // namespace
}  // namespace gnmitarget::testing
