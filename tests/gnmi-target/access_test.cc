/*
 * Starts the test target in-process with various access options and checks which calls get
 * through. Tests that need a running target call Start first and then use the fixture's client, or
 * a channel of their own when compression or TLS matters. What the target saw is read back from it
 * after the call. The last two tests bypass Start and call Target::Start directly, because there a
 * failed start is the expected result.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

using AccessTest = TargetTest;

// The gRPC credentials take PEM text, while TargetOptions takes file paths, hence this reader. A
// file that cannot be opened yields an empty string.
std::string ReadCert(const std::string& name) {
  std::ifstream in(CertPath(name));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(AccessTest, CredentialsAndTokenAreDemanded) {
  TargetOptions options;
  options.username = "admin";
  options.password = "s3cret";
  options.token = "t0ken";
  Start(options);
  struct Case {
    base::Metadata metadata;
    base::Code code;
  };
  // Each refused case spoils one thing: nothing sent, a wrong password beside a good token, a good
  // password without a token, and a good password with another token. So neither the password nor
  // the token is enough alone.
  const Case cases[] = {
      {{}, base::Code::kUnauthenticated},
      {{{"username", "admin"}, {"password", "wrong"}, {"authorization", "Bearer t0ken"}}, base::Code::kUnauthenticated},
      {{{"username", "admin"}, {"password", "s3cret"}}, base::Code::kUnauthenticated},
      {{{"username", "admin"}, {"password", "s3cret"}, {"authorization", "Bearer other"}}, base::Code::kUnauthenticated},
      {{{"username", "admin"}, {"password", "s3cret"}, {"authorization", "Bearer t0ken"}}, base::Code::kOk},
  };
  for (const Case& c : cases) {
    base::Context call = ctx.WithOutgoingMetadata(c.metadata);
    EXPECT_EQ(client->Get(call, GetOf("/interfaces/interface[name=*]/name")).error().code(), c.code);
    EXPECT_EQ(client->Capabilities(call, {}).error().code(), c.code);
    base::Metadata seen = target->lastMetadata();
    // Looks for each sent entry instead of comparing the whole lists, since the transport adds
    // metadata of its own. Refused calls are checked as well, so the target must record metadata
    // before it turns a call away.
    for (const auto& entry : c.metadata)
      EXPECT_NE(std::find(seen.begin(), seen.end(), entry), seen.end()) << entry.first;
  }
}

TEST_F(AccessTest, GzipRequestsAreAcceptedAndSeen) {
  Start();
  grpc::ChannelArguments args;
  args.SetCompressionAlgorithm(GRPC_COMPRESS_GZIP);
  gnmi::Client gzip(grpc::CreateCustomChannel(target->address(), grpc::InsecureChannelCredentials(), args));
  auto response = gzip.Get(ctx, GetOf("/interfaces/interface[name=Ethernet1]/name"));
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->notification(0).update(0).val().string_val(), "Ethernet1");
  EXPECT_EQ(target->lastRequestCompression(), "gzip");
  ASSERT_TRUE(client->Get(ctx, GetOf("/interfaces/interface[name=Ethernet1]/name")).ok());
  // The uncompressed call comes second to show that the recorded value belongs to the latest
  // request and is not left over from the gzip one.
  EXPECT_EQ(target->lastRequestCompression(), "");
}

// TLS with the test CA; client certificates demanded once a client CA is set.
TEST_F(AccessTest, TlsServesVerifiedConnections) {
  TargetOptions options;
  options.tlsCert = CertPath("server.pem");
  options.tlsKey = CertPath("server-key.pem");
  options.clientCa = CertPath("ca.pem");
  Start(options);
  // Opens a new channel for each combination and returns the code of one call. The five-second
  // deadline keeps a failed handshake from hanging the test.
  auto dial = [&](const std::string& roots, bool withClientCert) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = ReadCert(roots);
    if (withClientCert) {
      ssl.pem_cert_chain = ReadCert("client.pem");
      ssl.pem_private_key = ReadCert("client-key.pem");
    }
    // The server certificate names 127.0.0.1 too, so no name lookup is needed.
    gnmi::Client tls(grpc::CreateChannel(target->address(), grpc::SslCredentials(ssl)));
    return tls.Capabilities(base::Context::Background().WithTimeout(std::chrono::seconds(5)), {}).error().code();
  };
  EXPECT_EQ(dial("ca.pem", true), base::Code::kOk);
  // A failed handshake means the call never reaches the service, so a missing client certificate,
  // an unknown server CA and plaintext all show up as kUnavailable, not as kUnauthenticated.
  EXPECT_EQ(dial("ca.pem", false), base::Code::kUnavailable);
  EXPECT_EQ(dial("other-ca.pem", true), base::Code::kUnavailable);
  EXPECT_EQ(client->Capabilities(ctx, {}).error().code(), base::Code::kUnavailable);  // plaintext
}

TEST_F(AccessTest, InconsistentOptionsFailTheStart) {
  TargetOptions passwordOnly;
  passwordOnly.password = "s3cret";  // without a user name no credentials would be demanded
  TargetOptions keyless;
  keyless.tlsCert = CertPath("server.pem");
  TargetOptions certless;
  certless.clientCa = CertPath("ca.pem");
  TargetOptions unreadable;
  unreadable.tlsCert = CertPath("missing.pem");
  unreadable.tlsKey = CertPath("server-key.pem");
  for (TargetOptions* options : {&passwordOnly, &keyless, &certless, &unreadable}) {
    // A loopback address with a free port rules out the address as the cause, so kInvalidArgument
    // must come from the option under test.
    options->address = "127.0.0.1:0";
    auto started = Target::Start(*options);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().code(), base::Code::kInvalidArgument) << started.error().message();
  }
}

// A port another target listens on is refused, not shared with it.
TEST_F(AccessTest, APortInUseIsNotShared) {
  auto first = Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(first.ok()) << first.error().message();
  // address() gives the port actually bound in place of 0, and first stays in scope so that the
  // port is still held here.
  auto second = Target::Start({.address = (*first)->address()});
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().code(), base::Code::kUnavailable) << second.error().message();
}

}  // namespace
}  // namespace gnmitarget::testing
