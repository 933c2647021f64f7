#include <gtest/gtest.h>
#include <dirent.h>

#include <thread>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

using LimitsTest = TargetTest;

gnmi::SubscribeRequest SubscribeOf(gnmi::SubscriptionList::Mode mode, const std::vector<std::string>& paths) {
  gnmi::SubscribeRequest request;
  request.mutable_subscribe()->set_mode(mode);
  request.mutable_subscribe()->set_encoding(gnmi::PROTO);
  for (const std::string& path : paths) {
    gnmi::Subscription* subscription = request.mutable_subscribe()->add_subscription();
    *subscription->mutable_path() = PathOfText(path);
    subscription->set_mode(gnmi::SAMPLE);
    subscription->set_sample_interval(1000000);  // 1 ms
  }
  return request;
}

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

TEST_F(LimitsTest, RequestsBeyondTheBoundsAreRefused) {
  TargetOptions options;
  options.maxPaths = 3;
  options.maxAnswerBytes = 2048;
  Start(options);
  const std::string name = "/interfaces/interface[name=Ethernet1]/name";
  gnmi::GetRequest fourPaths = GetOf(name);
  for (int i = 0; i < 3; ++i) *fourPaths.add_path() = PathOfText(name);
  gnmi::GetRequest threePaths = GetOf(name);
  for (int i = 0; i < 2; ++i) *threePaths.add_path() = PathOfText(name);
  struct GetCase {
    gnmi::GetRequest request;
    base::Code code;
    std::string message;
  };
  const GetCase gets[] = {
      {threePaths, base::Code::kOk, ""},
      {fourPaths, base::Code::kResourceExhausted, "the GetRequest names 4 paths; at most 3"},
      {GetOf("/interfaces", gnmi::JSON_IETF), base::Code::kResourceExhausted, "would exceed 2048 bytes"},
      {GetOf("/interfaces", gnmi::PROTO), base::Code::kResourceExhausted, "would exceed 2048 bytes"},
  };
  for (const GetCase& c : gets) {
    auto response = client->Get(ctx, c.request);
    EXPECT_EQ(response.error().code(), c.code) << response.error().message();
    EXPECT_NE(response.error().message().find(c.message), std::string::npos) << response.error().message();
  }

  struct SubscribeCase {
    gnmi::SubscribeRequest request;
    std::string message;
  };
  const SubscribeCase subscriptions[] = {
      {SubscribeOf(gnmi::SubscriptionList::ONCE, {name, name, name, name}), "4 subscriptions; at most 3"},
      {SubscribeOf(gnmi::SubscriptionList::ONCE, {"/interfaces"}), "would exceed 2048 bytes"},
  };
  for (const SubscribeCase& c : subscriptions) {
    auto stream = client->Subscribe(ctx);
    ASSERT_TRUE(stream.ok());
    ASSERT_FALSE((*stream)->Write(c.request));
    auto response = (*stream)->Read();
    EXPECT_EQ(response.error().code(), base::Code::kResourceExhausted) << response.error().message();
    EXPECT_NE(response.error().message().find(c.message), std::string::npos) << response.error().message();
  }

  gnmi::SetRequest set;
  for (int i = 0; i < 4; ++i) *set.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet1]/config/mtu");
  grpc::ClientContext call;
  gnmi::SetResponse ignored;
  grpc::Status status = gnmi::gNMI::NewStub(client->channel())->Set(&call, set, &ignored);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED) << status.error_message();
}

// A path of 64 long elements comes back in an error of bounded length; one
// of 100,000 elements is refused for its depth without being walked.
TEST_F(LimitsTest, EchoedPathsAreCut) {
  Start();
  gnmi::GetRequest request;
  gnmi::Path* path = request.add_path();
  for (int i = 0; i < 64; ++i) path->add_elem()->set_name(std::string(100, 'x'));
  auto response = client->Get(ctx, request);
  EXPECT_EQ(response.error().code(), base::Code::kNotFound) << response.error().message().substr(0, 300);
  EXPECT_LT(response.error().message().size(), 400u);
  EXPECT_NE(response.error().message().find("/xxx"), std::string::npos) << response.error().message();
  EXPECT_NE(response.error().message().find("…"), std::string::npos) << response.error().message();
  for (int i = 64; i < 100000; ++i) path->add_elem()->set_name("x");
  response = client->Get(ctx, request);
  EXPECT_EQ(response.error().code(), base::Code::kInvalidArgument);
  EXPECT_NE(response.error().message().find("the path has 100000 elements; at most 64"), std::string::npos);
}

// Clients that open streams and never read them: each stream's write waits
// for a window that stays shut, until the write timeout ends it; the
// server's threads stay bounded meanwhile (calls beyond them are refused),
// and serve other clients again after.
TEST_F(LimitsTest, StreamsNeverReadEndAfterTheWriteTimeout) {
  TargetOptions options;
  options.interfaces = 500;
  options.writeTimeout = std::chrono::milliseconds(500);
  options.maxThreads = 16;
  Start(options);
  // Long enough for sanitizer builds; a stream the watchdog missed still ends the test.
  base::Context streamsCtx = base::Context::Background().WithTimeout(std::chrono::seconds(60));
  int threadsBefore = ThreadCount();
  std::vector<std::unique_ptr<gnmi::Client>> clients;
  std::vector<std::unique_ptr<gnmi::SubscribeStream>> streams;
  for (int i = 0; i < 24; ++i) {
    // A channel each, so no per-connection stream bound makes them wait in the client.
    grpc::ChannelArguments args;
    args.SetInt("grpc.use_local_subchannel_pool", 1);
    // A small, fixed flow-control window: without it gRPC grows the window to
    // megabytes, a slow server's answer fits, and no write is ever left waiting.
    args.SetInt("grpc.http2.bdp_probe", 0);
    args.SetInt("grpc.http2.lookahead_bytes", 16384);
    clients.push_back(std::make_unique<gnmi::Client>(
        grpc::CreateCustomChannel(target->address(), grpc::InsecureChannelCredentials(), args)));
    auto stream = clients.back()->Subscribe(streamsCtx);
    ASSERT_TRUE(stream.ok());
    // Half of them send nothing at all and hold a server thread waiting for their request.
    // A write fails when the server already refused the call; its Read shows why.
    if (i % 2 == 0) base::Error ignored = (*stream)->Write(SubscribeOf(gnmi::SubscriptionList::STREAM, {"/interfaces"}));
    streams.push_back(std::move(*stream));
  }
  // Each stream's window must fill before a write waits and the watchdog can
  // end it: under the sanitizers producing 500 interfaces' answers takes
  // several seconds, so this waits well beyond the write timeout.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  EXPECT_LE(ThreadCount() - threadsBefore, options.maxThreads + 24 * 2) << "server threads grew without bound";
  // A stream the server had a thread for ends CANCELLED by the write timeout;
  // one beyond the thread bound was refused RESOURCE_EXHAUSTED at once.
  int timedOut = 0;
  for (size_t i = 0; i < streams.size(); i += 2) {
    base::Code code = base::Code::kOk;
    for (int read = 0; read < 1000000; ++read) {
      auto response = streams[i]->Read();
      if (!response.ok()) {
        code = response.error().code();
        break;
      }
      if (*response == nullptr) break;
    }
    EXPECT_TRUE(code == base::Code::kCancelled || code == base::Code::kResourceExhausted) << "stream " << i << ": " << base::CodeName(code);
    timedOut += code == base::Code::kCancelled;
  }
  EXPECT_GT(timedOut, 0);
  for (size_t i = 1; i < streams.size(); i += 2) streams[i]->Cancel();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto response = client->Get(streamsCtx, GetOf("/interfaces/interface[name=Ethernet1]/name"));
  EXPECT_TRUE(response.ok()) << response.error().message();
}

}  // namespace
}  // namespace gnmitarget::testing
