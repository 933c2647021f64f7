/*
 * Tests a fleet, many simulated devices served from one process, and the TOML inventory that
 * describes it. The fleet tests start one from a set of options, a device count and a faulty
 * count, then reach every device through the address in its member entry. The inventory tests
 * start no servers: they pass hand-made members to InventoryToml and compare the text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <set>

#include "tests/gnmi-target/fixture.h"
#include "tools/gnmi-target/fleet.h"
#include "tools/gnmi-target/inventoryToml.h"

namespace gnmitarget::testing {
namespace {

base::Context Within(std::chrono::milliseconds timeout) { return base::Context::Background().WithTimeout(timeout); }

gnmi::Client ClientOf(const FleetMember& member) {
  return gnmi::Client(grpc::CreateChannel(member.address, grpc::InsecureChannelCredentials()));
}

// Gives an empty string unless the first notification holds exactly one update, so a missing or
// surplus leaf fails the comparison with the name. The response must hold at least one
// notification.
std::string Leaf(const gnmi::GetResponse& response) {
  return response.notification(0).update_size() == 1 ? response.notification(0).update(0).val().string_val() : "";
}

TEST(FleetTest, EachDeviceHasItsOwnNameInterfacesAndCountersAndSilentOnesNeverAnswer) {
  TargetOptions options;
  options.address = "127.0.0.1:0";
  options.username = "admin";
  options.password = "s3cret";
  auto fleet = Fleet::Start(options, 6, 2);
  ASSERT_TRUE(fleet.ok()) << fleet.error().message();
  const std::vector<FleetMember>& members = (*fleet)->members();
  ASSERT_EQ(members.size(), 6u);

  const base::Metadata credentials = {{"username", "admin"}, {"password", "s3cret"}};
  base::Context admin = Within(std::chrono::seconds(10)).WithOutgoingMetadata(credentials);
  // Sets drop duplicates, so their sizes at the end tell whether every device had an address and a
  // counter value of its own.
  std::set<std::string> addresses, counters;
  int silent = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    const FleetMember& member = members[i];
    SCOPED_TRACE(member.name);
    EXPECT_EQ(member.name, "device" + std::to_string(i + 1));
    addresses.insert(member.address);
    gnmi::Client client = ClientOf(member);
    if (member.silent) {
      ++silent;
      // Credentials are sent here too, so that the missing answer cannot be put down to
      // authentication. The 200 ms limit bounds the wait for each silent device.
      EXPECT_EQ(client.Capabilities(Within(std::chrono::milliseconds(200)).WithOutgoingMetadata(credentials), {})
                    .error()
                    .code(),
                base::Code::kDeadlineExceeded);
      continue;
    }
    // Each answering device must demand credentials itself.
    EXPECT_EQ(client.Get(Within(std::chrono::seconds(10)), GetOf("/system/config/hostname")).error().code(),
              base::Code::kUnauthenticated);
    for (const char* path : {"/system/config/hostname", "/system/state/hostname"}) {
      auto hostname = client.Get(admin, GetOf(path));
      ASSERT_TRUE(hostname.ok()) << hostname.error().message();
      EXPECT_EQ(Leaf(*hostname), member.name) << path;
    }
    auto names = client.Get(admin, GetOf("/interfaces/interface[name=*]/name"));
    ASSERT_TRUE(names.ok()) << names.error().message();
    // The interface count cycles through 4 to 7 with the index: device1 has 4, device2 has 5,
    // device4 has 7 and device5 starts again at 4.
    EXPECT_EQ(names->notification(0).update_size(), 4 + static_cast<int>(i % 4));
    // The name must also come through Subscribe, so that both ways of reading agree on the device.
    auto stream = client.Subscribe(admin);
    ASSERT_TRUE(stream.ok());
    gnmi::SubscribeRequest once;
    once.mutable_subscribe()->set_mode(gnmi::SubscriptionList::ONCE);
    once.mutable_subscribe()->set_encoding(gnmi::PROTO);
    *once.mutable_subscribe()->add_subscription()->mutable_path() = PathOfText("/system/state/hostname");
    ASSERT_FALSE((*stream)->Write(once));
    auto update = (*stream)->Read();
    ASSERT_TRUE(update.ok() && *update != nullptr);
    EXPECT_EQ((*update)->update().update(0).val().string_val(), member.name);
    auto octets = client.Get(admin, GetOf("/interfaces/interface[name=Ethernet1]/state/counters/in-octets"));
    ASSERT_TRUE(octets.ok()) << octets.error().message();
    counters.insert(std::to_string(octets->notification(0).update(0).val().uint_val()));
  }
  EXPECT_EQ(silent, 2);
  // Two silent devices among six fall on every third place: indexes 2 and 5, device3 and device6.
  EXPECT_TRUE(members[2].silent && members[5].silent) << "faulty devices are spread over the fleet";
  EXPECT_EQ(addresses.size(), members.size());
  // Silent devices never reach the counter query, so four distinct values are expected from the
  // other four.
  EXPECT_EQ(counters.size(), members.size() - 2);
}

TEST(FleetTest, APortGivesTheDevicesConsecutivePorts) {
  // Bases below the kernel's ephemeral range, where free ports picked for
  // others rarely land; another process may hold one, so a few are tried.
  for (int base = 20000 + static_cast<int>(getpid() % 1000) * 10; base < 32000; base += 1009) {
    TargetOptions options;
    options.address = "127.0.0.1:" + std::to_string(base);
    auto fleet = Fleet::Start(options, 3, 0);
    // Only kUnavailable, a port that is taken, moves on to the next base. Other errors fail the
    // test below.
    if (!fleet.ok() && fleet.error().code() == base::Code::kUnavailable) continue;
    ASSERT_TRUE(fleet.ok()) << fleet.error().message();
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*fleet)->members()[i].address, "127.0.0.1:" + std::to_string(base + i));
    // Asking the third device shows that the last port of the range leads to the right device, not
    // just that it is listed.
    gnmi::Client client = ClientOf((*fleet)->members()[2]);
    auto hostname = client.Get(Within(std::chrono::seconds(10)), GetOf("/system/state/hostname"));
    ASSERT_TRUE(hostname.ok()) << hostname.error().message();
    EXPECT_EQ(Leaf(*hostname), "device3");
    // One base that works is enough; the skip below is reached only when each one tried was
    // unavailable.
    return;
  }
  GTEST_SKIP() << "no three free consecutive ports found";
}

TEST(FleetTest, RefusesWhatNoFleetCanServe) {
  // The tls flag defaults to false, so only the last case has to set it. In the port case three
  // devices from 65534 would need 65534, 65535 and 65536, one past the highest port.
  const struct {
    std::string address, dataFile;
    int devices, faulty;
    std::string error;
    bool tls = false;
  } cases[] = {
      {"127.0.0.1:0", "", 0, 0, "the number of devices must be 1 to 20000"},
      {"127.0.0.1:0", "", 3, 4, "faulty devices must be 0 to the number of devices (3)"},
      {"127.0.0.1:0", "/dev/null", 3, 0, "not a data file's"},
      {"unix:/tmp/fleet.sock", "", 3, 0, "not a Unix socket"},
      {"127.0.0.1:65534", "", 3, 0, "ports 65534 to 65536 pass 65535"},
      {"127.0.0.1", "", 3, 0, "needs HOST:PORT"},
      {"127.0.0.1:0", "", 3, 0, "a fleet serves plaintext", true},
  };
  for (const auto& c : cases) {
    TargetOptions options;
    options.address = c.address;
    options.dataFile = c.dataFile;
    // The certificate alone must be enough for the refusal; no key is set.
    if (c.tls) options.tlsCert = CertPath("server.pem");
    auto fleet = Fleet::Start(options, c.devices, c.faulty);
    ASSERT_FALSE(fleet.ok()) << c.error;
    // The same code is expected for each case, so the message is what tells the reasons apart.
    EXPECT_EQ(fleet.error().code(), base::Code::kInvalidArgument);
    EXPECT_NE(fleet.error().message().find(c.error), std::string::npos) << fleet.error().message();
  }
}

TEST(InventoryTomlTest, OneTableAMemberWithTheCredentialsAndSilentOnesMarked) {
  std::vector<FleetMember> members = {{"device1", "127.0.0.1:4001", false}, {"device2", "127.0.0.1:4002", true}};
  // The quotation mark in the user name has to come out escaped, or it would end the TOML string
  // early.
  auto toml = InventoryToml(members, {"ad\"min", "/run/pw", ""});
  ASSERT_TRUE(toml.ok()) << toml.error().message();
  // The whole text is compared, so table order, blank lines and the comment ahead of the silent
  // device are fixed as well.
  EXPECT_EQ(*toml,
            "# The devices of one gnmi-target fleet, for gnmi --inventory.\n"
            "\n"
            "[targets.device1]\n"
            "address = \"127.0.0.1:4001\"\n"
            "username = \"ad\\\"min\"\n"
            "password-file = \"/run/pw\"\n"
            "\n"
            "# silent: accepts connections and never answers\n"
            "[targets.device2]\n"
            "address = \"127.0.0.1:4002\"\n"
            "username = \"ad\\\"min\"\n"
            "password-file = \"/run/pw\"\n");

  // The token file is given as a relative name and must be written as an absolute path. The empty
  // user name must leave out its key altogether.
  auto relative = InventoryToml(members, {"", "", "token"});
  ASSERT_TRUE(relative.ok());
  EXPECT_NE(relative->find("token-file = \"/"), std::string::npos) << "paths are written absolute: " << *relative;
  EXPECT_EQ(relative->find("username"), std::string::npos);

  // A line feed, the DEL character and a byte that is not valid UTF-8: TOML allows none of them
  // raw in a basic string. The error has to name the field at fault.
  for (std::string bad : {"ad\nmin", "ad\x7fmin", "ad\xffmin"}) {
    auto refused = InventoryToml(members, {bad, "", ""});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().message().find("username"), std::string::npos);
  }
}

}  // namespace
}  // namespace gnmitarget::testing
