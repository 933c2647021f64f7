/*
 * Checks how requests are built from options, which error wins when several settings are wrong,
 * and how a dialled client behaves when its calls cannot go out. Built requests are compared as
 * whole messages with text protos, so an extra field fails a test just as a missing one does.
 * Credentials are followed from the config or a context to the metadata and to the refusals of
 * Dial and of the calls. The tests need no listening server, as the calls fail on their metadata
 * or on the network's name; the dial tests read certificates and files written to the temp
 * directory.
 */
#include "gnmiclient/client.h"

#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "gnmiclient/internal/dialler.h"
#include "tests/gnmiclient/textProto.h"
#include "tests/support/certs.h"

namespace gnmi {
namespace {

using testsupport::CertPath;

template <typename Message>
void expectMessage(const Message& actual, const std::string& expectedText) {
  const Message expected = parseText<Message>(expectedText);
  // Equals compares repeated fields in order and tells an absent submessage from an empty one, so
  // the expected texts have to get both right.
  EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(actual, expected))
      << "actual:   " << actual.ShortDebugString() << "\nexpected: " << expected.ShortDebugString();
}

// A file that cannot be opened gives an empty string and no error.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // istreambuf_iterator takes the raw characters, where istream_iterator would skip white space;
  // the empty braces are the end iterator.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same name gives the same path and overwrites the earlier file, so files needed side by side
// must have different names.
std::string writeTemp(const std::string& name, const std::string& content) {
  const std::string path = testing::TempDir() + "gnmiclient_" + name;
  // The unnamed stream is closed at the end of this statement, so the content is written out
  // before the path is returned.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

TEST(NewGetRequest, BuildsOnePathPerElementList) {
  // Each element goes into the path twice: as plain text in element, and split into a name and its
  // keys in elem.
  base::Result<GetRequest> request = NewGetRequest({{"interfaces", "interface[name=*]", "name"}}, "");
  ASSERT_TRUE(request.ok()) << request.error().message();
  expectMessage(*request, R"(
    encoding: PROTO
    path {
      element: "interfaces" element: "interface[name=*]" element: "name"
      elem { name: "interfaces" }
      elem { name: "interface" key { key: "name" value: "*" } }
      elem { name: "name" }
    })");

  // An empty element list is not skipped: it gives a path that holds just the origin.
  base::Result<GetRequest> withOrigin = NewGetRequest({{"a"}, {}}, "openconfig");
  ASSERT_TRUE(withOrigin.ok());
  expectMessage(*withOrigin, R"(
    encoding: PROTO
    path { element: "a" elem { name: "a" } origin: "openconfig" }
    path { origin: "openconfig" })");

  base::Result<GetRequest> none = NewGetRequest({}, "");
  ASSERT_TRUE(none.ok());
  expectMessage(*none, "encoding: PROTO");

  // One bad element fails the whole request, even after a good path. The error quotes the
  // bracketed part alone, [k=] out of c[k=].
  base::Result<GetRequest> malformed = NewGetRequest({{"a"}, {"b", "c[k=]"}}, "");
  ASSERT_FALSE(malformed.ok());
  EXPECT_EQ(malformed.error().message(), R"(failed to find key value in "[k=]")");
}

TEST(NewSubscribeRequest, EmptyOptionsGiveAStreamListWithAnEmptyPrefix) {
  base::Result<SubscribeRequest> request = NewSubscribeRequest({});
  ASSERT_TRUE(request.ok());
  ASSERT_TRUE(request->has_subscribe());
  // The prefix is present though nothing was set in it. NewSetRequest differs here and leaves it
  // out when neither a prefix nor a target is given.
  EXPECT_TRUE(request->subscribe().has_prefix());
  expectMessage(*request, "subscribe { prefix {} mode: STREAM }");
}

TEST(NewSubscribeRequest, CopiesEverySetting) {
  SubscribeOptions options;
  options.UpdatesOnly = true;
  options.Prefix = "/interfaces";
  options.Mode = "poll";
  options.StreamMode = "sample";
  // More than 32 bits can hold, so a narrower type on the way to the request would change the
  // number.
  options.SampleInterval = 10000000000;
  options.SuppressRedundant = true;
  // Zero is the proto3 default, so the expected text has no heartbeat_interval.
  options.HeartbeatInterval = 0;
  // The sampling settings are repeated in the subscription of each path. The origin goes on these
  // paths and the target on the prefix, not the other way round.
  options.Paths = {{"interface[name=Ethernet1]", "state"}, {"interface"}};
  options.Origin = "openconfig";
  options.Target = "dev1";
  base::Result<SubscribeRequest> request = NewSubscribeRequest(options);
  ASSERT_TRUE(request.ok()) << request.error().message();
  expectMessage(*request, R"(
    subscribe {
      prefix { element: "interfaces" elem { name: "interfaces" } target: "dev1" }
      mode: POLL
      updates_only: true
      subscription {
        path {
          element: "interface[name=Ethernet1]" element: "state"
          elem { name: "interface" key { key: "name" value: "Ethernet1" } } elem { name: "state" }
          origin: "openconfig"
        }
        mode: SAMPLE sample_interval: 10000000000 suppress_redundant: true
      }
      subscription {
        path { element: "interface" elem { name: "interface" } origin: "openconfig" }
        mode: SAMPLE sample_interval: 10000000000 suppress_redundant: true
      }
    })");
}

TEST(NewSubscribeRequest, ModeTables) {
  // An empty mode means stream and an empty stream mode means target_defined, so the first two
  // rows expect the same result.
  const struct {
    std::string mode, streamMode;
    SubscriptionList::Mode listMode;
    SubscriptionMode subscriptionMode;
  } cases[] = {
      {"", "", SubscriptionList::STREAM, TARGET_DEFINED},
      {"stream", "target_defined", SubscriptionList::STREAM, TARGET_DEFINED},
      {"once", "on_change", SubscriptionList::ONCE, ON_CHANGE},
      {"poll", "sample", SubscriptionList::POLL, SAMPLE},
  };
  for (const auto& c : cases) {
    SubscribeOptions options;
    options.Mode = c.mode;
    options.StreamMode = c.streamMode;
    // The stream mode is stored per subscription, so without a path there would be no
    // subscription(0) to look at.
    options.Paths = {{"a"}};
    base::Result<SubscribeRequest> request = NewSubscribeRequest(options);
    ASSERT_TRUE(request.ok()) << c.mode << "/" << c.streamMode;
    EXPECT_EQ(request->subscribe().mode(), c.listMode) << c.mode;
    EXPECT_EQ(request->subscribe().subscription(0).mode(), c.subscriptionMode) << c.streamMode;
  }
}

TEST(NewSubscribeRequest, ErrorsInCheckingOrder) {
  // The mode is checked first, then the stream mode, the prefix and the paths in their order. The
  // third row has all of the first three wrong and reports the mode; the last row stops at c[k]
  // and does not get to [d=1]. Modes are case-sensitive, so Stream is refused.
  const struct {
    SubscribeOptions options;
    std::string error;
  } cases[] = {
      {{.Mode = "Stream"}, "subscribe mode (Stream) invalid"},
      {{.StreamMode = "onchange"}, "subscribe stream mode (onchange) invalid"},
      {{.Prefix = "[x=1]", .Mode = "bad", .StreamMode = "bad"}, "subscribe mode (bad) invalid"},
      {{.Prefix = "[x=1]", .StreamMode = "bad"}, "subscribe stream mode (bad) invalid"},
      {{.Prefix = "/a/[x=1]", .Paths = {{"b[k]"}}}, R"(failed to find element name in "[x=1]")"},
      {{.Paths = {{"a"}, {"b", "c[k]"}, {"[d=1]"}}}, R"(failed to find '=' in "[k]")"},
  };
  for (const auto& c : cases) {
    base::Result<SubscribeRequest> request = NewSubscribeRequest(c.options);
    ASSERT_FALSE(request.ok()) << c.error;
    EXPECT_EQ(request.error().message(), c.error);
  }
}

TEST(NewSetRequest, KeepsTheOrderOfEachKindAndCarriesValuesUnparsed) {
  SetOptions options;
  options.Origin = "openconfig";
  // SetRequest has a separate list for each kind, so the order between kinds is lost and the order
  // within a kind is kept: deletes come from entries 2 and 5, the replace from 3, the updates from
  // 1 and 4. The value "{not json" goes through unchecked, and the path "/" gives no elements,
  // just the origin.
  options.Changes = {
      {SetOperation::Update, "/interfaces/interface[name=Ethernet1]/config/mtu", "1500"},
      {SetOperation::Delete, "/interfaces/interface[name=Ethernet2]"},
      {SetOperation::Replace, "/interfaces/interface[name=Ethernet3]/config", R"({"name":"Ethernet3"})"},
      {SetOperation::Update, "/", "{not json"},
      {SetOperation::Delete, "/a"},
  };
  base::Result<SetRequest> request = NewSetRequest(options);
  ASSERT_TRUE(request.ok()) << request.error().message();
  // Changes with an origin do not make a prefix; it takes a prefix path or a target to add one.
  EXPECT_FALSE(request->has_prefix());
  expectMessage(*request, R"(
    delete {
      element: "interfaces" element: "interface[name=Ethernet2]"
      elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "Ethernet2" } }
      origin: "openconfig"
    }
    delete { element: "a" elem { name: "a" } origin: "openconfig" }
    replace {
      path {
        element: "interfaces" element: "interface[name=Ethernet3]" element: "config"
        elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "Ethernet3" } }
        elem { name: "config" }
        origin: "openconfig"
      }
      val { json_ietf_val: "{\"name\":\"Ethernet3\"}" }
    }
    update {
      path {
        element: "interfaces" element: "interface[name=Ethernet1]" element: "config" element: "mtu"
        elem { name: "interfaces" } elem { name: "interface" key { key: "name" value: "Ethernet1" } }
        elem { name: "config" } elem { name: "mtu" }
        origin: "openconfig"
      }
      val { json_ietf_val: "1500" }
    }
    update { path { origin: "openconfig" } val { json_ietf_val: "{not json" } })");
}

TEST(NewSetRequest, EncodingPrefixAndTarget) {
  // The origin goes on the path of the change and not on the prefix, while a target alone is
  // enough to create a prefix. Empty options are no error and give an empty request.
  const struct {
    SetOptions options;
    std::string expected;
  } cases[] = {
      {{.Encoding = "json", .Changes = {{SetOperation::Update, "a", "1"}}},
       R"(update { path { element: "a" elem { name: "a" } } val { json_val: "1" } })"},
      {{.Encoding = "json_ietf", .Changes = {{SetOperation::Replace, "a", "true"}}},
       R"(replace { path { element: "a" elem { name: "a" } } val { json_ietf_val: "true" } })"},
      {{.Prefix = "/interfaces", .Origin = "oc", .Changes = {{SetOperation::Delete, "interface[name=e1]"}}},
       R"(prefix { element: "interfaces" elem { name: "interfaces" } }
          delete { element: "interface[name=e1]" elem { name: "interface" key { key: "name" value: "e1" } } origin: "oc" })"},
      {{.Target = "dev1"}, R"(prefix { target: "dev1" })"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    base::Result<SetRequest> request = NewSetRequest(c.options);
    ASSERT_TRUE(request.ok()) << request.error().message();
    expectMessage(*request, c.expected);
  }
}

TEST(NewSetRequest, ErrorsInCheckingOrder) {
  // The encoding is checked before the prefix, and the prefix before the changes. In the fourth
  // row the good update passes and the delete's c[k] is reported, not the bad replace after it.
  // Encoding names are case-sensitive, and proto is no choice for a set although NewGetRequest
  // asks for PROTO.
  const struct {
    SetOptions options;
    std::string error;
  } cases[] = {
      {{.Prefix = "[x=1]", .Encoding = "JSON"}, "set encoding (JSON) invalid"},
      {{.Encoding = "proto"}, "set encoding (proto) invalid"},
      {{.Prefix = "/a/[x=1]", .Changes = {{SetOperation::Delete, "b[k]"}}}, R"(failed to find element name in "[x=1]")"},
      {{.Changes = {{SetOperation::Update, "a", "1"}, {SetOperation::Delete, "b/c[k]"}, {SetOperation::Replace, "[d=1]", "1"}}},
       R"(failed to find '=' in "[k]")"},
      {{.Changes = {{SetOperation::Replace, "/a/b[k=]", "{}"}}}, R"(failed to find key value in "[k=]")"},
  };
  for (const auto& c : cases) {
    base::Result<SetRequest> request = NewSetRequest(c.options);
    ASSERT_FALSE(request.ok()) << c.error;
    EXPECT_EQ(request.error().message(), c.error);
  }
}

TEST(NewContext, CarriesCredentialsAsMetadata) {
  // The value and the old metadata tell apart what NewContext keeps and what it replaces.
  const base::Context parent = base::Context::Background()
                                   .WithValue("config", std::string("kept"))
                                   .WithOutgoingMetadata({{"x-old", "dropped"}});

  // Without a user name the password is ignored and the parent's metadata stays as it was.
  const base::Context unchanged = NewContext(parent, {.Password = "secret"});
  EXPECT_EQ(unchanged.OutgoingMetadata(), parent.OutgoingMetadata());

  // With a user name the two credentials replace the parent's metadata as a whole, so x-old is
  // gone, while values such as config carry over.
  const base::Context withCredentials = NewContext(parent, {.Password = "secret", .Username = "admin"});
  EXPECT_EQ(withCredentials.OutgoingMetadata(), (base::Metadata{{"password", "secret"}, {"username", "admin"}}));
  // Value returns a pointer that the next line dereferences, so a null must end the test here.
  ASSERT_NE(withCredentials.Value("config"), nullptr);
  EXPECT_EQ(std::any_cast<std::string>(*withCredentials.Value("config")), "kept");

  // A user name without a password still sends a password header, with an empty value.
  const base::Context emptyPassword = NewContext(parent, {.Username = "admin"});
  EXPECT_EQ(emptyPassword.OutgoingMetadata(), (base::Metadata{{"password", ""}, {"username", "admin"}}));
}

// Bytes gRPC metadata cannot carry: gRPC aborts on them, the toolkit refuses them.
const std::string kUncarriable[] = {"p\xc3\xa4ssword", "tab\there", std::string("nul\0x", 5), "del\x7f", "cr\rx"};

TEST(Credentials, UncarriableBytesAreRefusedUpFrontNamingTheHeaderNotTheValue) {
  for (const std::string& bad : kUncarriable) {
    // Each round puts the same bad value into one of the three settings that become headers; a
    // token travels in authorization.
    const struct {
      Config cfg;
      std::string header;
    } cases[] = {
        {{.Addr = "127.0.0.1:1", .Password = bad, .Username = "admin"}, "password"},
        {{.Addr = "127.0.0.1:1", .Password = "secret", .Username = bad}, "username"},
        {{.Addr = "127.0.0.1:1", .Token = bad}, "authorization"},
    };
    for (const auto& c : cases) {
      // The refusal comes from Dial itself, before there is a client or a call.
      base::Result<std::unique_ptr<Client>> client = Dial(c.cfg);
      ASSERT_FALSE(client.ok()) << c.header;
      EXPECT_EQ(client.error().message(),
                "metadata \"" + c.header + "\" holds a byte gRPC cannot carry (only printable ASCII)");
      EXPECT_EQ(client.error().code(), base::Code::kInvalidArgument);
      // The value may be a password or a token, so the error must not repeat it.
      EXPECT_EQ(client.error().message().find(bad), std::string::npos);
    }
    // Without a user name the password is never sent, so it does not matter.
    EXPECT_TRUE(Dial({.Addr = "127.0.0.1:1", .Password = bad}).ok());
  }
}

TEST(Credentials, EveryRPCRefusesAContextWithUncarriableMetadata) {
  // This config has no credentials, so Dial succeeds. The bad password arrives later with the
  // context of a call, which is why each RPC has to check it again.
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = "127.0.0.1:1"});
  ASSERT_TRUE(client.ok());
  for (const std::string& bad : kUncarriable) {
    const base::Context ctx = NewContext(base::Context::Background(), {.Password = bad, .Username = "admin"});
    const std::string expected = R"(metadata "password" holds a byte gRPC cannot carry (only printable ASCII))";
    base::Result<GetResponse> get = (*client)->Get(ctx, GetRequest());
    ASSERT_FALSE(get.ok());
    EXPECT_EQ(get.error().message(), expected);
    base::Result<EncodedGetResponse> encoded = (*client)->GetEncoded(ctx, GetRequest());
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().message(), expected);
    base::Result<CapabilityResponse> capabilities = (*client)->Capabilities(ctx, {});
    ASSERT_FALSE(capabilities.ok());
    EXPECT_EQ(capabilities.error().message(), expected);
    base::Result<SetResponse> set = (*client)->Set(ctx, SetRequest());
    ASSERT_FALSE(set.ok());
    EXPECT_EQ(set.error().message(), expected);
    // Bad metadata is refused when the stream is opened, so the caller gets no stream. An unknown
    // network, in contrast, shows up at the first Write or Read.
    base::Result<std::unique_ptr<SubscribeStream>> stream = (*client)->Subscribe(ctx);
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.error().message(), expected);
    EXPECT_EQ(stream.error().code(), base::Code::kInvalidArgument);
  }
}

TEST(Dialler, SplitsNetworkFromAddress) {
  const struct {
    std::string addrIn, network, addr;
  } cases[] = {
      {"localhost:9339", "tcp", "localhost:9339"},
      {"tcp://10.0.0.1:6030", "tcp", "10.0.0.1:6030"},
      {"a://b://c", "tcp", "a"},
      {"unix:///run/gnmi.sock", "unix", "/run/gnmi.sock"},
  };
  for (const auto& c : cases) {
    const DialTarget target = splitDialTarget(c.addrIn);
    EXPECT_EQ(target.network, c.network) << c.addrIn;
    EXPECT_EQ(target.addr, c.addr) << c.addrIn;
  }
}

TEST(DialContext, ChecksSettingsInOrder) {
  const std::string empty = writeTemp("empty.pem", "");
  // Valid PEM text without a certificate in it, which fails later than an empty or missing file
  // would suggest: the file opens and reads well, but no certificate is found.
  const std::string keyOnly = writeTemp("keyonly.pem", readText(CertPath("client-key.pem")));
  // Just a path: nothing in this test writes the file, so opening it fails.
  const std::string missing = testing::TempDir() + "gnmiclient_missing.pem";
  // Compression is checked before the CA file, and the CA file, content included, before the
  // certificate and key. So a missing CA file wins over a certificate without its key, and a bad
  // compression name wins over the missing CA file. A directory can be opened but not read, hence
  // its other wording. /dev/zero has no end, so reading it finishes just because of the limit of
  // 4194304 bytes, 4 times 1024 times 1024.
  const struct {
    Config cfg;
    std::string error;
  } cases[] = {
      {{.Compression = "GZIP"}, R"(unsupported compression option: "GZIP")"},
      {{.CAFile = missing, .Compression = "zip\n"}, "unsupported compression option: \"zip\\n\""},
      {{.CAFile = missing, .CertFile = CertPath("client.pem")}, "open " + missing + ": no such file or directory"},
      {{.CAFile = testing::TempDir()}, "read " + testing::TempDir() + ": is a directory"},
      {{.CAFile = "/dev/zero"}, "read /dev/zero: larger than 4194304 bytes"},
      {{.CertFile = "/dev/zero", .KeyFile = CertPath("client-key.pem")}, "read /dev/zero: larger than 4194304 bytes"},
      {{.CAFile = empty, .CertFile = CertPath("client.pem")}, "credentials: failed to append certificates"},
      {{.CAFile = keyOnly}, "credentials: failed to append certificates"},
      {{.CAFile = CertPath("ca.pem"), .CertFile = CertPath("client.pem")}, "please provide both -certfile and -keyfile"},
      {{.CertFile = missing, .KeyFile = CertPath("client-key.pem")}, "open " + missing + ": no such file or directory"},
      {{.CertFile = CertPath("client.pem"), .KeyFile = missing}, "open " + missing + ": no such file or directory"},
      {{.CertFile = keyOnly, .KeyFile = CertPath("client-key.pem")},
       R"(tls: failed to find "CERTIFICATE" PEM block in certificate input)"},
      {{.CertFile = CertPath("client.pem"), .KeyFile = CertPath("client.pem")},
       R"(tls: failed to find "PRIVATE KEY" PEM block in key input)"},
      {{.CertFile = CertPath("client.pem"), .KeyFile = CertPath("server-key.pem")},
       "tls: private key does not match public key"},
  };
  for (const auto& c : cases) {
    base::Result<std::unique_ptr<Client>> client = DialContext(base::Context::Background(), c.cfg);
    ASSERT_FALSE(client.ok()) << c.error;
    EXPECT_EQ(client.error().message(), c.error);
  }
}

TEST(DialContext, AcceptsValidSettingsWithoutConnecting) {
  // A key file without a certificate file is not opened, so its missing path does no harm, whereas
  // a certificate without a key is refused above. The unknown network bogus passes too, because
  // the network is not looked at until a call is made.
  const Config cases[] = {
      {},
      {.Addr = "127.0.0.1:1", .Compression = "gzip"},
      {.Addr = "localhost:9339", .KeyFile = "/nonexistent/key.pem"},
      {.Addr = "localhost:9339", .TLS = true},
      {.Addr = "localhost:9339", .Token = "t0ken"},
      {.Addr = "localhost:9339", .CAFile = CertPath("ca.pem"), .CertFile = CertPath("client.pem"),
       .KeyFile = CertPath("client-key.pem")},
      {.Addr = "bogus://x"},
  };
  for (const Config& cfg : cases) {
    // Nothing has to listen at these addresses, since Dial returns without waiting for a
    // connection.
    base::Result<std::unique_ptr<Client>> client = Dial(cfg);
    ASSERT_TRUE(client.ok()) << cfg.Addr << ": " << client.error().message();
    EXPECT_NE(*client, nullptr);
  }
}

TEST(DialContext, AnEndedContextRefusesTheDial) {
  auto [ctx, cancel] = base::Context::Background().WithCancel();
  // The context ends before the dial starts, so the valid address does not matter and the
  // context's own error is passed on behind "failed to dial: ".
  cancel();
  base::Result<std::unique_ptr<Client>> client = DialContext(ctx, {.Addr = "localhost:9339"});
  ASSERT_FALSE(client.ok());
  EXPECT_EQ(client.error().message(), "failed to dial: context canceled");
}

TEST(DialContext, UnknownNetworkFailsEveryCallAsUnavailable) {
  // Dialling succeeds, so a mistyped network is reported by the calls and not here.
  base::Result<std::unique_ptr<Client>> client = Dial({.Addr = "udpx://10.0.0.1:6030"});
  ASSERT_TRUE(client.ok());
  const std::string expected = "rpc error: code = Unavailable desc = dial udpx: unknown network udpx";

  base::Result<GetResponse> get = (*client)->Get(base::Context::Background(), GetRequest());
  ASSERT_FALSE(get.ok());
  EXPECT_EQ(get.error().message(), expected);
  EXPECT_EQ(get.error().code(), base::Code::kUnavailable);

  base::Result<CapabilityResponse> capabilities = (*client)->Capabilities(base::Context::Background(), {});
  ASSERT_FALSE(capabilities.ok());
  EXPECT_EQ(capabilities.error().message(), expected);

  base::Result<std::unique_ptr<SubscribeStream>> stream = (*client)->Subscribe(base::Context::Background());
  // Subscribe still returns a stream; the dial error comes from Write and again from Read, so a
  // caller who does not look at the result of Write meets it when reading.
  ASSERT_TRUE(stream.ok());
  EXPECT_EQ((*stream)->Write(SubscribeRequest()).message(), expected);
  base::Result<std::shared_ptr<SubscribeResponse>> read = (*stream)->Read();
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().message(), expected);
}

}  // namespace
}  // namespace gnmi
