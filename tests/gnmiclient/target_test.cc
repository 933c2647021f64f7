// The toolkit against a live simulated device on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "tests/support/certs.h"
#include "tools/gnmi-target/target.h"

namespace gnmi {
namespace {

using testsupport::CertPath;

// gRPC's default roots stand in for the system's: pointing them at the test CA
// before the first channel shows that an empty CAFile verifies against them.
const bool kDefaultRootsAreTheTestCA = [] {
  // Runs during static initialization, before main and so before any test opens a channel. The
  // last argument replaces a value already set in the environment.
  return ::setenv("GRPC_DEFAULT_SSL_ROOTS_FILE_PATH", CertPath("ca.pem").c_str(), 1) == 0;
}();

// TargetOptions has no member initializers, so tests set fields one by one.
using TargetSetup = std::function<void(gnmitarget::TargetOptions&)>;

// Starts a target on a port the system picks; address() then gives the real one. The setup runs
// after the address is set and may change any option. A failed start is recorded as a test failure
// and gives null, so callers assert on the pointer before using it.
std::unique_ptr<gnmitarget::Target> startTarget(const TargetSetup& setup = {}) {
  gnmitarget::TargetOptions options;
  options.address = "127.0.0.1:0";
  if (setup) setup(options);
  base::Result<std::unique_ptr<gnmitarget::Target>> target = gnmitarget::Target::Start(options);
  EXPECT_TRUE(target.ok()) << target.error().message();
  return target.ok() ? std::move(*target) : nullptr;
}

// Has the shape of a TargetSetup, so it is passed to startTarget directly or called from a lambda
// that sets more options.
void serveTLS(gnmitarget::TargetOptions& options) {
  options.tlsCert = CertPath("server.pem");
  options.tlsKey = CertPath("server-key.pem");
}

// The probe's own request: every interface name.
base::Result<GetResponse> probe(const Config& cfg) {
  // An error from dialing, from building the request or from the call itself comes back the same
  // way, so a test that expects a particular failure also checks its code.
  base::Result<std::unique_ptr<Client>> client = Dial(cfg);
  if (!client.ok()) return client.error();
  base::Result<GetRequest> request = NewGetRequest(SplitPaths({"/interfaces/interface[name=*]/name"}), "");
  if (!request.ok()) return request.error();
  return (*client)->Get(NewContext(base::Context::Background(), cfg), *request);
}

// The marker keeps a missing entry apart from one that is present but empty, a difference the
// token test depends on.
std::string metadataValue(const base::Metadata& metadata, const std::string& name) {
  auto it = metadata.find(name);
  return it == metadata.end() ? "<none>" : it->second;
}

TEST(Target, PlaintextWithCredentialsMetadata) {
  ASSERT_TRUE(kDefaultRootsAreTheTestCA);
  auto target = startTarget([](auto& o) {
    o.username = "admin";
    o.password = "secret";
  });
  ASSERT_NE(target, nullptr);
  // A KeyFile without a CertFile must neither be read nor switch TLS on: the target speaks
  // plaintext, so the call would fail otherwise.
  base::Result<GetResponse> response =
      probe({.Addr = target->address(), .KeyFile = "ignored.pem", .Password = "secret", .Username = "admin"});
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_GT(response->notification_size(), 0);
  // Taken before the next probe, since the target keeps the metadata of the last request.
  const base::Metadata seen = target->lastMetadata();
  EXPECT_EQ(metadataValue(seen, "username"), "admin");
  EXPECT_EQ(metadataValue(seen, "password"), "secret");
  EXPECT_EQ(metadataValue(seen, "authorization"), "<none>");
  EXPECT_EQ(target->lastRequestCompression(), "");

  // The refusal shows that the target really compares the credentials, so the success above means
  // something.
  base::Result<GetResponse> refused = probe({.Addr = target->address(), .Password = "wrong", .Username = "admin"});
  EXPECT_FALSE(refused.ok());
}

TEST(Target, GzipIsNegotiated) {
  auto target = startTarget();
  ASSERT_NE(target, nullptr);
  base::Result<GetResponse> response = probe({.Addr = target->address(), .Compression = "gzip"});
  ASSERT_TRUE(response.ok()) << response.error().message();
  // Read on the target's side, so it shows what was sent and not just what was configured. Without
  // the option the plaintext test sees an empty string here.
  EXPECT_EQ(target->lastRequestCompression(), "gzip");
}

TEST(Target, CallerOptionsApplyAheadOfTheToolkits) {
  auto target = startTarget();
  ASSERT_NE(target, nullptr);
  Config cfg{.Addr = target->address()};
  cfg.DialOptions = {[](grpc::ChannelArguments& args) { args.SetUserAgentPrefix("probe-test"); }};
  base::Result<GetResponse> response = probe(cfg);
  ASSERT_TRUE(response.ok()) << response.error().message();
  // gRPC puts its own agent string after the prefix, hence the trailing space. Searching backwards
  // from position 0 matches only at the very start.
  EXPECT_EQ(metadataValue(target->lastMetadata(), "user-agent").rfind("probe-test ", 0), 0u);

  // Set first, the caller's limit holds against the toolkit's 2147483647 bytes.
  cfg.DialOptions.push_back([](grpc::ChannelArguments& args) { args.SetMaxReceiveMessageSize(8); });
  // Eight bytes are fewer than the text of a single interface path, so any answer with an update
  // is over the limit. The user agent option is still in the list and applies as well.
  base::Result<GetResponse> limited = probe(cfg);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error().code(), base::Code::kResourceExhausted) << limited.error().message();
}

TEST(Target, AnswersBeyondTheDefaultMessageLimitArrive) {
  // Enough interfaces to push the answer past the 4 MiB that gRPC accepts by default.
  auto target = startTarget([](auto& o) { o.interfaces = 4000; });
  ASSERT_NE(target, nullptr);
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = target->address()});
  ASSERT_TRUE(client.ok());
  base::Result<GetRequest> request = NewGetRequest({{"interfaces"}}, "");
  ASSERT_TRUE(request.ok());
  base::Result<GetResponse> response = (*client)->Get(base::Context::Background(), *request);
  ASSERT_TRUE(response.ok()) << response.error().message();
  // Guards the test itself: with an answer of 4194304 bytes or fewer, arriving would prove nothing
  // about the raised limit.
  EXPECT_GT(response->ByteSizeLong(), 4u * 1024 * 1024);
}

TEST(Target, TLSWithACAFileForEitherHostName) {
  auto target = startTarget(serveTLS);
  ASSERT_NE(target, nullptr);
  // The server certificate has to be valid for the IP address and for the name, so the host is
  // joined with the port instead of using address().
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    base::Result<GetResponse> response =
        probe({.Addr = host + ":" + std::to_string(target->port()), .CAFile = CertPath("ca.pem")});
    EXPECT_TRUE(response.ok()) << host << ": " << response.error().message();
  }
  base::Result<GetResponse> untrusted = probe({.Addr = target->address(), .CAFile = CertPath("other-ca.pem")});
  ASSERT_FALSE(untrusted.ok());
  // A failed handshake means no connection is ever made, which gRPC reports as Unavailable and not
  // as an authentication error.
  EXPECT_EQ(untrusted.error().code(), base::Code::kUnavailable);
  // Plaintext against a TLS target fails too: TLS is not switched on by accident.
  EXPECT_FALSE(probe({.Addr = target->address()}).ok());
}

// Neither probe names a CAFile, so both rely on the default roots set at the top. The target whose
// certificate comes from another CA must be refused, or TLS would be on without verification.
TEST(Target, TLSAloneVerifiesAgainstTheDefaultRoots) {
  auto trusted = startTarget(serveTLS);
  auto other = startTarget([](auto& o) {
    o.tlsCert = CertPath("other-server.pem");
    o.tlsKey = CertPath("other-server-key.pem");
  });
  ASSERT_NE(trusted, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(probe({.Addr = trusted->address(), .TLS = true}).ok());
  EXPECT_FALSE(probe({.Addr = other->address(), .TLS = true}).ok());
}

TEST(Target, MutualTLS) {
  auto target = startTarget([](auto& o) {
    serveTLS(o);
    o.clientCa = CertPath("ca.pem");
  });
  ASSERT_NE(target, nullptr);
  base::Result<GetResponse> response = probe({.Addr = target->address(), .CAFile = CertPath("ca.pem"),
                                              .CertFile = CertPath("client.pem"), .KeyFile = CertPath("client-key.pem")});
  EXPECT_TRUE(response.ok()) << response.error().message();
  // The same call without a client certificate must fail, which shows that the target demands one.
  EXPECT_FALSE(probe({.Addr = target->address(), .CAFile = CertPath("ca.pem")}).ok());
}

TEST(Target, TokenAloneSwitchesTLSOnAndTravelsAsBearer) {
  auto target = startTarget([](auto& o) {
    serveTLS(o);
    o.username = "admin";
    o.token = "t0ken";
  });
  ASSERT_NE(target, nullptr);
  // Neither TLS nor a CAFile is set: the token alone must turn TLS on, and the certificate is
  // checked against the default roots.
  base::Result<GetResponse> response =
      probe({.Addr = target->address(), .Password = "", .Username = "admin", .Token = "t0ken"});
  ASSERT_TRUE(response.ok()) << response.error().message();
  const base::Metadata seen = target->lastMetadata();
  EXPECT_EQ(metadataValue(seen, "authorization"), "Bearer t0ken");
  EXPECT_EQ(metadataValue(seen, "password"), "");

  auto plaintext = startTarget();
  ASSERT_NE(plaintext, nullptr);
  // The client starts a TLS handshake that a plaintext target cannot answer, so the call fails and
  // the token does not travel unencrypted.
  EXPECT_FALSE(probe({.Addr = plaintext->address(), .Token = "t0ken"}).ok());
}

TEST(Target, UnreachableTargetFailsOnlyAtTheFirstRPC) {
  std::string address;
  {
    // The target stops at the end of this block and leaves an address that had a listener a moment
    // ago.
    auto gone = startTarget();
    ASSERT_NE(gone, nullptr);
    address = gone->address();
  }
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = address});
  // Dial only sets up the channel and gRPC connects on first use, so a missing target cannot show
  // here.
  ASSERT_TRUE(client.ok()) << client.error().message();
  // The timeout merely bounds the wait; the refused connection must surface as Unavailable before
  // it runs out.
  base::Result<CapabilityResponse> response =
      (*client)->Capabilities(base::Context::Background().WithTimeout(std::chrono::seconds(20)), {});
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code(), base::Code::kUnavailable) << response.error().message();
}

TEST(Target, UnixSocketAddress) {
  // The process id keeps test runs that share a temporary directory from using the same socket.
  const std::string socket = testing::TempDir() + "gnmiclient_" + std::to_string(::getpid()) + ".sock";
  gnmitarget::TargetOptions options;
  options.address = "unix:" + socket;
  auto target = gnmitarget::Target::Start(options);
  ASSERT_TRUE(target.ok()) << target.error().message();
  base::Result<GetResponse> response = probe({.Addr = "unix://" + socket});
  EXPECT_TRUE(response.ok()) << response.error().message();
  ::unlink(socket.c_str());
}

// Returns once the queue is closed and empty, so it can run beside SubscribeErr on a consumer
// thread or after it on the same one.
std::vector<std::shared_ptr<SubscribeResponse>> drain(ResponseQueue& queue) {
  std::vector<std::shared_ptr<SubscribeResponse>> responses;
  while (auto response = queue.Take()) {
    responses.push_back(std::make_shared<SubscribeResponse>());
    EXPECT_TRUE((*response)->ParseInto(*responses.back()));
  }
  return responses;
}

SubscribeOptions interfaceNames(std::string mode) {
  return {.Mode = std::move(mode), .Paths = SplitPaths({"/interfaces/interface[name=*]/name"})};
}

TEST(Target, SubscribeOnceEndsAfterTheSyncResponse) {
  auto target = startTarget();
  ASSERT_NE(target, nullptr);
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = target->address()});
  ASSERT_TRUE(client.ok());
  ResponseQueue queue;
  std::vector<std::shared_ptr<SubscribeResponse>> responses;
  // Takes responses while SubscribeErr runs. The loop ends when SubscribeErr closes the queue, and
  // the join below must come before responses is read, because this thread writes it.
  std::thread consumer([&] { responses = drain(queue); });
  base::Error err = SubscribeErr(base::Context::Background(), **client, interfaceNames("once"), queue);
  consumer.join();
  EXPECT_FALSE(err) << err.message();
  // At least one update and the closing sync response.
  ASSERT_GE(responses.size(), 2u);
  EXPECT_TRUE(responses.front()->has_update());
  EXPECT_TRUE(responses.back()->sync_response());
}

TEST(Target, StreamEndedByTheTargetIsNoError) {
  auto target = startTarget([](auto& o) { o.fault = "subscribe-error"; });
  ASSERT_NE(target, nullptr);
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = target->address()});
  ASSERT_TRUE(client.ok());
  // Given a size so that the responses can wait there without a consumer until the stream has
  // ended.
  ResponseQueue queue(1000);
  base::Error err = SubscribeErr(base::Context::Background(), **client, interfaceNames("stream"), queue);
  EXPECT_FALSE(err) << err.message();
  std::vector<std::shared_ptr<SubscribeResponse>> responses = drain(queue);
  ASSERT_FALSE(responses.empty());
  // The failure travels inside a response and not as the status of the call, so SubscribeErr
  // reports no error and only the last message carries it.
  EXPECT_EQ(LogSubscribeResponse(*responses.back()).message(), "simulated subscription failure");
}

TEST(Target, PollWithInputAtItsEndPollsUntilCancelled) {
  auto target = startTarget();
  ASSERT_NE(target, nullptr);
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = target->address()});
  ASSERT_TRUE(client.ok());
  // With the writing end of the input closed, each prompt reads the end of input at once and a
  // poll follows without delay. Nothing but the cancel stops the rounds.
  int out[2], in[2];
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::pipe(in), 0);
  ::close(in[1]);

  auto [ctx, cancel] = base::Context::Background().WithCancel();
  ResponseQueue queue;
  int syncs = 0;
  // The copy in the capture is needed because a structured binding cannot be captured by reference
  // in every compiler.
  std::thread consumer([&, cancel = cancel] {
    while (auto response = queue.Take()) {
      // The counter moves only for sync responses, so cancel is called once, at the third.
      if ((*response)->ResponseCase() == SubscribeResponse::kSyncResponse && ++syncs == 3) cancel();
    }
  });
  base::Error err = SubscribeErr(ctx, **client, interfaceNames("poll"), queue, out[1], in[0]);
  consumer.join();
  EXPECT_EQ(err.code(), base::Code::kCancelled) << err.message();
  EXPECT_EQ(syncs, 3);

  ::close(out[1]);
  std::string prompts;
  char buffer[4096];
  // The read returns 0 at the end only because the writing end was closed first.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) prompts.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  ::close(in[0]);
  const std::string prompt = "Press ENTER to send a poll request: ";
  // Compares just the first three prompts, since another may be written before the cancel is
  // noticed.
  EXPECT_EQ(prompts.substr(0, 3 * prompt.size()), prompt + prompt + prompt);
}

TEST(Target, CancellingTheContextEndsASilentSubscription) {
  auto target = startTarget([](auto& o) { o.fault = "silent"; });
  ASSERT_NE(target, nullptr);
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = target->address()});
  ASSERT_TRUE(client.ok());
  auto [ctx, cancel] = base::Context::Background().WithCancel();
  // SubscribeErr blocks the test's own thread while the target stays silent, so the cancel has to
  // come from another one.
  std::thread canceller([cancel = cancel] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel();
  });
  ResponseQueue queue;
  base::Error err = SubscribeErr(ctx, **client, interfaceNames("stream"), queue);
  canceller.join();
  EXPECT_EQ(err.code(), base::Code::kCancelled) << err.message();
  // The queue must be closed on this way out too, or a consumer would go on waiting.
  EXPECT_TRUE(queue.Closed());
}

}  // namespace
}  // namespace gnmi
