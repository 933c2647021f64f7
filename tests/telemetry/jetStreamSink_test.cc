// The JetStream output against a real nats-server: every update stored once,
// the buffer's bound while the server is away, credentials.
#include "telemetry/jetStreamSink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/support/certs.h"
#include "tests/telemetry/natsJwt.h"
#include "tests/telemetry/notifications.h"
#include "tests/telemetry/servers.h"

namespace telemetrytest {
namespace {

using namespace std::chrono_literals;

// A body is the path's key, an equals sign and the value, such as
// /interfaces/interface[name=Ethernet4]/state/counters/in-octets=3. It reads only uint_val, so
// whatever feeds a sink using it must send unsigned values, as feedCounters does. The tests
// compare stored bodies with this exact text.
std::string encode(const telemetry::Update& update) {
  return telemetry::PathKey(update.path) + "=" + std::to_string(update.update->val().uint_val());
}

// count updates of in-octets on Ethernet1..Ethernet10, values first, first+1, ...
void feedCounters(telemetry::Sink& sink, uint64_t first, uint64_t count, const std::string& target = "r1") {
  // Each round sends one notification of up to ten updates. With first 10 and count 500 that is
  // fifty notifications holding the values 10 to 509. Value v lands on Ethernet(v % 10 + 1) only
  // while first is a multiple of ten, and the expected bodies in the tests rely on that.
  for (uint64_t n = first; n < first + count; n += 10) {
    std::vector<std::pair<std::string, gnmi::TypedValue>> updates;
    // The second condition cuts the last notification short when count is no multiple of ten, so
    // exactly count updates go out.
    for (uint64_t i = 0; i < 10 && n + i < first + count; ++i) {
      updates.emplace_back("/interfaces/interface[name=Ethernet" + std::to_string(i + 1) + "]/state/counters/in-octets",
                           Uint(n + i));
    }
    Feed(sink, target, Notification(static_cast<int64_t>(n), updates));
  }
}

// r0, r1, ...
std::string targetName(int t) { return std::string(1, 'r').append(std::to_string(t)); }

// A connected sink with the figures it reports to. The order of the fields matters: they are
// destroyed in reverse, so the sink goes before the connection it was started on, and both before
// the figures handed to them. When connecting or starting fails, sink stays null, so a test has to
// check it before using it.
struct Publisher {
  telemetry::CollectorFigures figures;
  std::unique_ptr<telemetry::NatsConnection> nats;
  std::unique_ptr<telemetry::JetStreamSink> sink;

  explicit Publisher(const telemetry::NatsSettings& settings, size_t bufferLimit = 100000, int replicas = 1,
                     int streams = 1) {
    auto connected = telemetry::NatsConnection::Connect(settings, figures);
    // A constructor can't use gtest's ASSERT macros, because they return a value expression. The
    // failure is recorded here and the early return leaves the pointers null for the test's own
    // ASSERT_NE to stop on.
    EXPECT_TRUE(connected.ok()) << connected.error().message();
    if (!connected.ok()) return;
    nats = std::move(*connected);
    auto started = telemetry::JetStreamSink::Start(
        *nats,
        {.subjectPrefix = "gnmi.test", .streams = streams, .bufferLimit = bufferLimit, .replicas = replicas,
         .ackWait = 1s},
        encode, figures);
    EXPECT_TRUE(started.ok()) << started.error().message();
    if (started.ok()) sink = std::move(*started);
  }
};

// Feeds 5000 updates from one thread and waits for their acknowledgements before reading the
// stream back, so that the comparison doesn't race with publishing.
TEST(JetStreamSink, EveryUpdateIsStoredOnceInOrder) {
  NatsServer server("nats-every");
  ASSERT_TRUE(server.Start());
  Publisher publisher({.url = server.url()});
  ASSERT_NE(publisher.sink, nullptr);
  // The stream's name comes from the subject prefix: gnmi.test gives GNMI_TEST.
  EXPECT_EQ(publisher.sink->stream(), "GNMI_TEST");
  constexpr uint64_t kUpdates = 5000;
  feedCounters(*publisher.sink, 0, kUpdates);
  ASSERT_TRUE(publisher.sink->Drain(20s));
  EXPECT_EQ(publisher.sink->acknowledged(), kUpdates);

  StreamContent content = ReadStream(server.url(), "GNMI_TEST", true);
  ASSERT_TRUE(content.found);
  EXPECT_EQ(content.messages, kUpdates);
  // First sequence 1, last 5000 and 5000 messages together mean the sequence has no gap and
  // nothing was stored beyond what was fed.
  EXPECT_EQ(content.firstSeq, 1u);
  EXPECT_EQ(content.lastSeq, kUpdates);
  ASSERT_EQ(content.bodies.size(), kUpdates);
  // JetStream numbers messages from 1 while the vector counts from 0, so value n is expected at
  // index n and sequence n + 1. Value 3, for one, is the fourth message and belongs to Ethernet4.
  for (uint64_t n = 0; n < kUpdates; ++n) {
    const std::string expected =
        "/interfaces/interface[name=Ethernet" + std::to_string(n % 10 + 1) + "]/state/counters/in-octets=" +
        std::to_string(n);
    ASSERT_EQ(content.bodies[n], expected) << "sequence " << n + 1;
  }
  EXPECT_EQ(content.subjects[3], "gnmi.test.r1.interfaces.interface.Ethernet4.state.counters.in-octets");
}

// The third field of the story is the limit of 100 passed to Publisher: ten updates are stored
// first, then 500 are fed with the server down, and only the last 100 of those may reach the
// stream.
TEST(JetStreamSink, WhileNatsIsAwayTheBufferKeepsTheNewestAndCountsTheRest) {
  NatsServer server("nats-away");
  ASSERT_TRUE(server.Start());
  Publisher publisher({.url = server.url(), .reconnectWait = 100ms}, 100);
  ASSERT_NE(publisher.sink, nullptr);
  feedCounters(*publisher.sink, 0, 10);
  ASSERT_TRUE(publisher.sink->Drain(10s));

  server.Stop();
  // Feeding has to wait until the client has noticed the loss; updates handed over earlier might
  // be treated as in flight, and the exact counts below would no longer hold.
  ASSERT_TRUE(Eventually([&] { return !publisher.nats->connected(); }, 5s));
  feedCounters(*publisher.sink, 10, 500);
  // The values 10 to 509 were fed. The buffer holds 100 of them, 410 to 509, and the other 400
  // count as dropped.
  EXPECT_EQ(publisher.sink->buffered(), 100u);
  EXPECT_EQ(publisher.figures.dropped(), 400u);

  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(Eventually([&] { return publisher.nats->connected(); }, 10s));
  ASSERT_TRUE(publisher.sink->Drain(10s));
  EXPECT_EQ(publisher.figures.natsReconnects(), 1u);
  StreamContent content = ReadStream(server.url(), "GNMI_TEST", true);
  // Ten stored before the stop and 100 kept in the buffer make 110. Index 10 is therefore the
  // first message after the gap, value 410, which falls on Ethernet1 because 410 % 10 is 0.
  EXPECT_EQ(content.messages, 110u) << "the stream survives the restart, and gets the newest 100";
  ASSERT_EQ(content.bodies.size(), 110u);
  EXPECT_EQ(content.bodies[10], "/interfaces/interface[name=Ethernet1]/state/counters/in-octets=410");
  EXPECT_EQ(content.bodies.back(), "/interfaces/interface[name=Ethernet10]/state/counters/in-octets=509");
}

// The server killed while updates are in flight and started again on its
// store: what it acknowledged is there, and what it had not is sent again
// and stored once, so every update is there exactly once.
TEST(JetStreamSink, AServerKilledAndRestartedLosesNothingAcknowledged) {
  NatsServer server("nats-restart");
  ASSERT_TRUE(server.Start());
  Publisher publisher({.url = server.url(), .reconnectWait = 100ms});
  ASSERT_NE(publisher.sink, nullptr);
  constexpr uint64_t kUpdates = 8000;
  // Feeding runs on its own thread so that the kill can fall in the middle of it.
  std::thread feeding([&] { feedCounters(*publisher.sink, 0, kUpdates); });
  // Waits for a first acknowledgement, so that there is something the server has promised to keep
  // when it is killed.
  ASSERT_TRUE(Eventually([&] { return publisher.sink->acknowledged() > 0; }, 10s));
  server.Kill();
  const uint64_t acknowledgedBefore = publisher.sink->acknowledged();
  ASSERT_TRUE(server.Start());
  // The join comes before Drain: only when all 8000 updates have been handed over does an empty
  // backlog mean that everything was stored.
  feeding.join();
  ASSERT_TRUE(publisher.sink->Drain(30s));
  // The default limit of 100000 is far above the 8000 updates fed, so the outage gives no cause to
  // drop any.
  EXPECT_EQ(publisher.figures.dropped(), 0u);
  EXPECT_EQ(publisher.sink->acknowledged(), kUpdates);

  StreamContent content = ReadStream(server.url(), "GNMI_TEST", true);
  ASSERT_GE(content.messages, acknowledgedBefore) << "acknowledged before the kill";
  EXPECT_EQ(content.messages, kUpdates);
  // Every fed value gives a different body, so 8000 messages with 8000 distinct bodies leave no
  // room for a duplicate or a missing one. Order isn't checked here, since updates sent again may
  // follow later ones.
  std::set<std::string> bodies(content.bodies.begin(), content.bodies.end());
  EXPECT_EQ(bodies.size(), kUpdates) << "none twice";
}

// Three servers keeping the stream on each: the one leading it killed, the
// others elect another, the publisher reconnects to one of them and goes on,
// and every update is stored once.
TEST(JetStreamSink, AClusterKeepsEveryUpdateWhenTheStreamsLeaderIsKilled) {
  NatsCluster cluster("gnmicluster");
  ASSERT_TRUE(cluster.Start());
  // The last argument asks for three replicas, one on each server, so the stream outlives the loss
  // of one of them. The URL names the whole cluster, which gives the client somewhere else to go.
  Publisher publisher({.url = cluster.urls(), .reconnectWait = 100ms}, 100000, 3);
  ASSERT_NE(publisher.sink, nullptr);
  constexpr uint64_t kUpdates = 4000;
  feedCounters(*publisher.sink, 0, kUpdates / 2);
  // The first 2000 are acknowledged before the leader is looked up and killed, so the second half
  // is what has to get through the change of leader.
  ASSERT_TRUE(publisher.sink->Drain(20s));
  NatsServer* leader = cluster.named(ReadStream(cluster.urls(), "GNMI_TEST", false).leader);
  ASSERT_NE(leader, nullptr);
  leader->Kill();
  feedCounters(*publisher.sink, kUpdates / 2, kUpdates / 2);
  ASSERT_TRUE(publisher.sink->Drain(30s));
  EXPECT_EQ(publisher.sink->acknowledged(), kUpdates);

  StreamContent content;
  // Each try assigns its result to content, so the read that finally matched is the one examined
  // below. Polling allows for a server that hasn't caught up yet when it is asked.
  ASSERT_TRUE(Eventually([&] { return (content = ReadStream(cluster.urls(), "GNMI_TEST", true)).messages == kUpdates; },
                         10s))
      << content.messages;
  EXPECT_NE(cluster.named(content.leader), leader) << "another leads it";
  std::set<std::string> bodies(content.bodies.begin(), content.bodies.end());
  EXPECT_EQ(bodies.size(), kUpdates) << "none twice";
}

// Four streams, a share of twelve targets each: every update stored once in
// all, each target's in order in the stream its token hashes to, which the
// server names to a consumer asking for the target's subjects.
TEST(JetStreamSink, SeveralStreamsStoreEveryUpdateOnceEachTargetInTheStreamOfItsShare) {
  NatsServer server("nats-streams");
  ASSERT_TRUE(server.Start());
  Publisher publisher({.url = server.url()}, 100000, 1, 4);
  ASSERT_NE(publisher.sink, nullptr);
  constexpr uint64_t kPerTarget = 200;
  constexpr int kTargets = 12;
  std::vector<std::thread> devices;
  for (int t = 0; t < kTargets; ++t) {
    // One thread for each target: updates of different targets interleave freely, but those of one
    // target come from a single thread and so have a defined order. That is why order is checked
    // by target further down.
    devices.emplace_back([&, t] { feedCounters(*publisher.sink, 0, kPerTarget, targetName(t)); });
  }
  for (std::thread& device : devices) device.join();
  ASSERT_TRUE(publisher.sink->Drain(20s));
  EXPECT_EQ(publisher.sink->acknowledged(), kPerTarget * kTargets);

  const telemetry::StreamLayout& layout = publisher.sink->layout();
  std::set<int> used;
  uint64_t stored = 0;
  for (int t = 0; t < kTargets; ++t) {
    const std::string target = targetName(t), subjects = "gnmi.test." + target + ".>";
    // The expected stream is worked out here from the hash of the target's token modulo 4, not
    // asked of the layout, so the layout is tested against an independent result.
    const int k = static_cast<int>(telemetry::Fnv1a(target) % 4);
    used.insert(k);
    // The comparison is with a vector of one name, so a target whose subjects were held by a
    // second stream as well would fail too.
    EXPECT_EQ(StreamsHolding(server.url(), subjects), std::vector<std::string>{"GNMI_TEST-" + std::to_string(k)})
        << target;
  }
  // If all twelve targets hashed to one stream, the checks by stream would pass without showing
  // any sharing.
  EXPECT_GT(used.size(), 1u) << "the targets are spread";
  for (int k = 0; k < 4; ++k) {
    StreamContent content = ReadStream(server.url(), layout.StreamName(k), true);
    // A stream that no target hashes to must not exist at all, rather than exist empty.
    if (!used.contains(k)) {
      EXPECT_FALSE(content.found) << "made for its first target only";
      continue;
    }
    ASSERT_TRUE(content.found) << k;
    stored += content.messages;
    // Indexing creates a missing entry as 0, which is the first value fed to each target. Every
    // message must then carry exactly the next number, so a gap, a repeat or a swap within a
    // target fails at once.
    std::map<std::string, uint64_t> next;  // each target's next value, in order
    for (size_t i = 0; i < content.subjects.size(); ++i) {
      ASSERT_EQ(layout.StreamOf(content.subjects[i]), k) << content.subjects[i];
      const std::string target(layout.TargetToken(content.subjects[i]));
      const uint64_t n = next[target]++;
      ASSERT_EQ(content.bodies[i], "/interfaces/interface[name=Ethernet" + std::to_string(n % 10 + 1) +
                                       "]/state/counters/in-octets=" + std::to_string(n))
          << target;
    }
  }
  // Twelve targets of 200 updates make 2400 over all streams together.
  EXPECT_EQ(stored, kPerTarget * kTargets);
}

// A stream of several removed while publishing (or another collector's
// change of its subjects lost this one's): NATS finds no stream for the
// subject, the stream is made again and takes what followed.
TEST(JetStreamSink, SeveralStreamsMakeAStreamAgainThatNatsNoLongerHas) {
  NatsServer server("nats-streams-again");
  ASSERT_TRUE(server.Start());
  Publisher publisher({.url = server.url(), .reconnectWait = 100ms}, 100000, 1, 2);
  ASSERT_NE(publisher.sink, nullptr);
  feedCounters(*publisher.sink, 0, 100);
  ASSERT_TRUE(publisher.sink->Drain(10s));
  // Only the target's token decides the stream, so the leaf x needn't exist. The target r1 is the
  // default of feedCounters.
  const std::string stream = publisher.sink->layout().StreamName(publisher.sink->layout().StreamOf("gnmi.test.r1.x"));
  ASSERT_EQ(ReadStream(server.url(), stream, false).messages, 100u);
  // The connection stays up while the stream goes, so the sink learns of the loss only from
  // publishing to it.
  ASSERT_TRUE(DeleteStream(server.url(), stream));
  feedCounters(*publisher.sink, 100, 100);
  ASSERT_TRUE(publisher.sink->Drain(10s));
  StreamContent content = ReadStream(server.url(), stream, true);
  // The new stream holds just the second batch, 100 to 199. The first hundred went with the
  // deleted stream; having been acknowledged, they aren't sent again.
  ASSERT_EQ(content.messages, 100u);
  // Those NATS refused are sent again after some that followed them.
  std::set<std::string> bodies(content.bodies.begin(), content.bodies.end());
  for (uint64_t n = 100; n < 200; ++n) {
    EXPECT_TRUE(bodies.contains("/interfaces/interface[name=Ethernet" + std::to_string(n % 10 + 1) +
                                "]/state/counters/in-octets=" + std::to_string(n)))
        << n;
  }
  EXPECT_EQ(publisher.figures.dropped(), 0u);
}

// Several streams start only where nothing else holds the prefix's
// subjects: not the one stream of the default, nor streams made for
// another count, whose targets lie elsewhere.
TEST(JetStreamSink, SeveralStreamsRefuseStreamsOfAnotherLayout) {
  NatsServer server("nats-streams-other");
  ASSERT_TRUE(server.Start());
  {
    // The inner scope ends the publisher but not its stream, which stays in the server holding the
    // subjects of the prefix.
    Publisher one({.url = server.url()});
    ASSERT_NE(one.sink, nullptr);
  }
  telemetry::CollectorFigures figures;
  auto nats = telemetry::NatsConnection::Connect({.url = server.url()}, figures);
  ASSERT_TRUE(nats.ok());
  // Start is called directly because it is meant to fail; Publisher would record that as a test
  // failure.
  auto refused = telemetry::JetStreamSink::Start(**nats, {.subjectPrefix = "gnmi.test", .streams = 4}, encode, figures);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message().find("stream GNMI_TEST holds subjects of gnmi.test.>"), std::string::npos)
      << refused.error().message();

  ASSERT_TRUE(DeleteStream(server.url(), "GNMI_TEST"));
  {
    Publisher four({.url = server.url()}, 100000, 1, 4);
    ASSERT_NE(four.sink, nullptr);
    // Streams are made only for their first target, and the check on GNMI_TEST-3 below needs that
    // one to exist, so the targets fed must include one whose share is 3.
    for (int t = 0; t < 8; ++t) feedCounters(*four.sink, 0, 10, targetName(t));
    ASSERT_TRUE(four.sink->Drain(10s));
  }
  auto again = telemetry::JetStreamSink::Start(**nats, {.subjectPrefix = "gnmi.test", .streams = 4}, encode, figures);
  EXPECT_TRUE(again.ok()) << again.error().message();
  // Among three streams the numbers run from 0 to 2, so the existing number 3 has no place in the
  // layout.
  auto fewer = telemetry::JetStreamSink::Start(**nats, {.subjectPrefix = "gnmi.test", .streams = 3}, encode, figures);
  ASSERT_FALSE(fewer.ok());
  EXPECT_NE(fewer.error().message().find("stream GNMI_TEST-3 holds subjects of gnmi.test.>"), std::string::npos)
      << fewer.error().message();
  // The numbers 0 to 3 are valid among eight streams too, so names alone don't show the conflict.
  // The targets do: a hash that leaves 5 modulo 8 leaves 1 modulo 4, so its target sits in stream
  // 1 but would now belong in stream 5.
  auto more = telemetry::JetStreamSink::Start(**nats, {.subjectPrefix = "gnmi.test", .streams = 8}, encode, figures);
  ASSERT_FALSE(more.ok());
  EXPECT_NE(more.error().message().find(", not of its share among 8 streams"), std::string::npos)
      << more.error().message();
}

TEST(JetStreamSink, Credentials) {
  const std::string ca = testsupport::CertPath("ca.pem"), clientCert = testsupport::CertPath("client.pem"),
                    clientKey = testsupport::CertPath("client-key.pem");
  // With verify set, the server demands a client certificate signed by this CA, which is what
  // makes the case without one fail.
  const std::string kMutualTls = "tls { cert_file: \"" + testsupport::CertPath("server.pem") + "\", key_file: \"" +
                                 testsupport::CertPath("server-key.pem") + "\", ca_file: \"" + ca +
                                 "\", verify: true }\n";
  // A user JWT and its seed in a credentials file, from an account the server holds, or from another.
  const NatsJwtSetup jwt = MakeNatsJwtSetup();
  const std::string creds = ::testing::TempDir() + "collector.creds", stranger = ::testing::TempDir() + "stranger.creds";
  std::ofstream(creds) << jwt.credentials;
  std::ofstream(stranger) << jwt.strangerCredentials;
  // One server configuration and the client settings tried against it. The settings leave out the
  // URL, which is known only once the case's server runs.
  struct Case {
    std::string name, serverConfig;
    telemetry::NatsSettings settings;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"user", "authorization { user: collector, password: \"s3cret pw\" }\n",
       {.user = "collector", .password = "s3cret pw"}, true},
      {"wrong-password", "authorization { user: collector, password: \"s3cret pw\" }\n",
       {.user = "collector", .password = "s3cret"}, false},
      {"token", "authorization { token: \"t0ken-value\" }\n", {.token = "t0ken-value"}, true},
      {"no-token", "authorization { token: \"t0ken-value\" }\n", {}, false},
      // TLS as for devices: the server's certificate checked against the CA given, a client certificate shown.
      {"tls", kMutualTls, {.tls = true, .caFile = ca, .certFile = clientCert, .keyFile = clientKey}, true},
      {"tls-other-ca", kMutualTls,
       {.tls = true, .caFile = testsupport::CertPath("other-ca.pem"), .certFile = clientCert, .keyFile = clientKey},
       false},
      {"tls-no-client-certificate", kMutualTls, {.tls = true, .caFile = ca}, false},
      {"plaintext-to-tls", kMutualTls, {}, false},
      {"credentials-file", jwt.serverConfig, {.credentialsFile = creds}, true},
      {"credentials-of-another-account", jwt.serverConfig, {.credentialsFile = stranger}, false},
      {"no-credentials-file", jwt.serverConfig, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NatsServer server("nats-" + c.name, c.serverConfig);
    ASSERT_TRUE(server.Start());
    telemetry::NatsSettings settings = c.settings;
    settings.url = server.url();
    telemetry::CollectorFigures figures;
    auto connection = telemetry::NatsConnection::Connect(settings, figures);
    EXPECT_EQ(connection.ok(), c.accepted) << (connection.ok() ? "" : connection.error().message());
    if (!connection.ok()) {
      // A refusal names the server it was trying to reach. The search after it makes sure the
      // password isn't in the message; the wrong password is the beginning of the right one, so
      // one search covers both.
      EXPECT_NE(connection.error().message().find("cannot connect to " + server.url()), std::string::npos)
          << connection.error().message();
      EXPECT_EQ(connection.error().message().find("s3cret"), std::string::npos);
    }
  }
}

TEST(JetStreamSink, RefusesAPrefixThatIsNoSubject) {
  NatsServer server("nats-prefix");
  ASSERT_TRUE(server.Start());
  telemetry::CollectorFigures figures;
  auto nats = telemetry::NatsConnection::Connect({.url = server.url()}, figures);
  ASSERT_TRUE(nats.ok());
  // A NATS subject is made of non-empty tokens between dots. These break that with an empty
  // prefix, a trailing or doubled dot, or a space, or they hold the wildcards * and >, which may
  // be subscribed to but not published to.
  for (const char* prefix : {"", "gnmi.", "gnmi.*", "a b", "gnmi..x", "x.>"}) {
    auto sink = telemetry::JetStreamSink::Start(**nats, {.subjectPrefix = prefix}, encode, figures);
    EXPECT_FALSE(sink.ok()) << prefix;
  }
}

// A subscription whose device sends nothing: the sink ends without having published.
TEST(JetStreamSink, EndsCleanlyWithoutHavingPublished) {
  NatsServer server("nats-idle");
  ASSERT_TRUE(server.Start());
  Publisher publisher({.url = server.url()});
  ASSERT_NE(publisher.sink, nullptr);
  // Nothing is outstanding, so Drain has to report success rather than wait for an acknowledgement
  // that can't come.
  EXPECT_TRUE(publisher.sink->Drain(1s));
  // Destroys the sink while its connection and the server still live, so an end that hangs or
  // crashes shows up here.
  publisher.sink.reset();
  EXPECT_TRUE(ReadStream(server.url(), "GNMI_TEST", false).found) << "the stream is made at the start";
}

}  // namespace
}  // namespace telemetrytest
