/*
 * Checks what a gNMI target answers to Capabilities and Get, along with the encoding limits that
 * also bind Subscribe and Set. A test brings a target up with the fixture's Start, sends requests
 * through the fixture's client and ctx, and compares the answer with the example device, a
 * generated one or a data file. GetOf builds the request, and PathString turns answered paths back
 * into text for comparison. Start has to come before client is used; the cases that expect startup
 * to fail call Target::Start themselves and read its error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

using GetTest = TargetTest;

TEST_F(GetTest, CapabilitiesNameVersionModelsAndEncodings) {
  Start();
  auto response = client->Capabilities(ctx, {});
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->gnmi_version(), "0.7.0");
  std::set<int> encodings(response->supported_encodings().begin(), response->supported_encodings().end());
  EXPECT_EQ(encodings, (std::set<int>{gnmi::JSON, gnmi::JSON_IETF, gnmi::PROTO}));
  auto model = std::find_if(response->supported_models().begin(), response->supported_models().end(),
                            [](const gnmi::ModelData& m) { return m.name() == "openconfig-interfaces"; });
  // Has to be fatal, since the next line reads through model and the end iterator points at
  // nothing.
  ASSERT_NE(model, response->supported_models().end());
  EXPECT_EQ(model->organization(), "OpenConfig working group");
}

// A device that serves only some encodings lists only those and refuses the
// rest, in Get and Subscribe alike.
TEST_F(GetTest, EncodingsCanBeRestricted) {
  TargetOptions options;
  options.encodings = {"json_ietf"};
  Start(options);
  auto capabilities = client->Capabilities(ctx, {});
  ASSERT_TRUE(capabilities.ok()) << capabilities.error().message();
  // As a vector the comparison also catches a repeated entry; the braces on the expected side make
  // a list of one element, not a vector of that length.
  EXPECT_EQ(std::vector<int>(capabilities->supported_encodings().begin(), capabilities->supported_encodings().end()),
            std::vector<int>{gnmi::JSON_IETF});
  struct Case {
    gnmi::Encoding encoding;
    base::Code code;
  };
  for (const Case& c : {Case{gnmi::JSON_IETF, base::Code::kOk}, Case{gnmi::PROTO, base::Code::kUnimplemented},
                        Case{gnmi::JSON, base::Code::kUnimplemented}}) {
    std::string name = gnmi::Encoding_Name(c.encoding);
    auto got = client->Get(ctx, GetOf("/interfaces/interface[name=*]/name", c.encoding));
    EXPECT_EQ(got.error().code(), c.code) << name;
    if (c.code != base::Code::kOk) {
      EXPECT_NE(got.error().message().find("desc = unsupported encoding: " + name), std::string::npos);
    }

    auto stream = client->Subscribe(ctx);
    ASSERT_TRUE(stream.ok());
    gnmi::SubscribeRequest request;
    request.mutable_subscribe()->set_mode(gnmi::SubscriptionList::ONCE);
    request.mutable_subscribe()->set_encoding(c.encoding);
    *request.mutable_subscribe()->add_subscription()->mutable_path() = PathOfText("/interfaces");
    // Write yields an error that tests true on failure, so false means the request went out; the
    // refusal arrives with the Read that follows.
    ASSERT_FALSE((*stream)->Write(request));
    EXPECT_EQ((*stream)->Read().error().code(), c.code) << name;
  }
  // Set values too: json_ietf_val only, since JSON and PROTO are not served.
  auto stub = gnmi::gNMI::NewStub(client->channel());
  for (const Case& c : {Case{gnmi::JSON_IETF, base::Code::kOk}, Case{gnmi::JSON, base::Code::kUnimplemented},
                        Case{gnmi::PROTO, base::Code::kUnimplemented}}) {
    gnmi::SetRequest set;
    gnmi::Update* update = set.add_update();
    *update->mutable_path() = PathOfText("/interfaces/interface[name=Ethernet1]/config/mtu");
    // val is a oneof, and one of these three lines fills it per row: the kind of value sent stands
    // for the encoding under test.
    if (c.encoding == gnmi::JSON_IETF) update->mutable_val()->set_json_ietf_val("1400");
    if (c.encoding == gnmi::JSON) update->mutable_val()->set_json_val("1400");
    if (c.encoding == gnmi::PROTO) update->mutable_val()->set_uint_val(1400);
    // A ClientContext serves a single RPC, so it is made anew for each row.
    grpc::ClientContext call;
    gnmi::SetResponse response;
    // The two code enums are different types; the casts compare their numbers, which works because
    // base::Code numbers these codes as gRPC does.
    EXPECT_EQ(static_cast<int>(stub->Set(&call, set, &response).error_code()), static_cast<int>(c.code))
        << gnmi::Encoding_Name(c.encoding);
  }

  TargetOptions unknown;
  unknown.encodings = {"json", "bytes"};
  unknown.address = "127.0.0.1:0";
  EXPECT_EQ(Target::Start(unknown).error().code(), base::Code::kInvalidArgument);
}

// The probe's own request: one typed update per interface, at a concrete path.
TEST_F(GetTest, ProbePathAnswersEveryInterfaceName) {
  for (bool prefixed : {false, true}) {
    SCOPED_TRACE(prefixed ? "prefixed" : "full paths");
    TargetOptions options;
    options.prefixedNotifications = prefixed;
    Start(options);
    auto response = client->Get(ctx, GetOf("/interfaces/interface[name=*]/name"));
    ASSERT_TRUE(response.ok()) << response.error().message();
    ASSERT_EQ(response->notification_size(), 1);
    const gnmi::Notification& notification = response->notification(0);
    EXPECT_GT(notification.timestamp(), 0);
    // With prefixes on, the shared part of the paths moves into the prefix; otherwise the prefix
    // is empty and the updates hold full paths.
    EXPECT_EQ(PathString({}, notification.prefix()), prefixed ? "/interfaces" : "");
    std::set<std::string> names;
    for (const gnmi::Update& update : notification.update()) {
      ASSERT_EQ(update.val().value_case(), gnmi::TypedValue::kStringVal);
      const std::string& name = update.val().string_val();
      // Joining prefix and path gives one text for both layouts: "/interfaces" plus
      // "interface[name=Ethernet1]/name" equals the empty prefix plus the whole path.
      EXPECT_EQ(PathString(notification.prefix(), update.path()), "/interfaces/interface[name=" + name + "]/name");
      names.insert(name);
    }
    // The count catches an interface answered twice, which the set of names would hide.
    EXPECT_EQ(notification.update_size(), 6);
    EXPECT_EQ(names, kExampleInterfaces);
  }
}

// Runs a table of paths against one target; Get changes nothing, so rows cannot affect each other.
// A well-formed path that names no node gives kNotFound, while a wrong key name, a key on a
// container or "..." gives kInvalidArgument. ASCII is a gNMI encoding this target does not serve,
// hence kUnimplemented; 42 is no encoding at all, hence kInvalidArgument.
TEST_F(GetTest, PathsResolveOrFailWithTheirCode) {
  struct Case {
    std::string path;
    gnmi::Encoding encoding;
    base::Code code;
    // Depends on the encoding: PROTO gives an update per leaf, so Loopback0's config counts 5,
    // while JSON gives one per matched node, so config of interface[name=*] counts 6.
    int updates;  // when OK
  };
  const Case cases[] = {
      {"/interfaces/interface[name=Ethernet2]/name", gnmi::PROTO, base::Code::kOk, 1},
      {"/interfaces/interface/name", gnmi::PROTO, base::Code::kOk, 6},
      {"/interfaces/interface[name=*]/config", gnmi::JSON, base::Code::kOk, 6},
      {"/interfaces/*/name", gnmi::PROTO, base::Code::kOk, 6},
      {"/interfaces/interface[name=Loopback0]/config", gnmi::PROTO, base::Code::kOk, 5},
      {"/interfaces/interface[name=Ethernet1]/subinterfaces/subinterface[index=0]/state", gnmi::PROTO,
       base::Code::kOk, 4},
      {"/openconfig-interfaces:interfaces/interface[name=Ethernet1]/name", gnmi::PROTO, base::Code::kOk, 1},
      {"/interfaces/interface[name=Nowhere1]/name", gnmi::PROTO, base::Code::kNotFound, 0},
      {"/interfaces/interface[name=Ethernet1]/bogus", gnmi::PROTO, base::Code::kNotFound, 0},
      {"/lldp", gnmi::PROTO, base::Code::kNotFound, 0},
      {"/interfaces/interface[ifname=Ethernet1]/name", gnmi::PROTO, base::Code::kInvalidArgument, 0},
      {"/interfaces[name=x]/interface", gnmi::PROTO, base::Code::kInvalidArgument, 0},
      {"/interfaces/.../name", gnmi::PROTO, base::Code::kInvalidArgument, 0},
      {"/interfaces", gnmi::ASCII, base::Code::kUnimplemented, 0},
      {"/interfaces", static_cast<gnmi::Encoding>(42), base::Code::kInvalidArgument, 0},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto response = client->Get(ctx, GetOf(c.path, c.encoding));
    EXPECT_EQ(response.error().code(), c.code) << response.error().message();
    if (response.ok()) {
      ASSERT_EQ(response->notification_size(), 1);
      EXPECT_EQ(response->notification(0).update_size(), c.updates);
    }
  }
}

TEST_F(GetTest, ProtoValuesAreTyped) {
  Start();
  // Fetches path and returns the value of its first update. ASSERT cannot be used in a lambda that
  // returns a value, so a failed Get is reported by EXPECT and yields an empty TypedValue, which
  // makes the caller's number or text check fail as well.
  auto leaf = [&](const std::string& path) {
    auto response = client->Get(ctx, GetOf(path));
    EXPECT_TRUE(response.ok()) << response.error().message();
    return response.ok() ? response->notification(0).update(0).val() : gnmi::TypedValue();
  };
  // RFC 7951 writes 64-bit counters as strings; the typed answer is a number again.
  EXPECT_EQ(leaf("/interfaces/interface[name=Ethernet1]/state/counters/in-octets").uint_val(), 982451653u);
  EXPECT_EQ(leaf("/interfaces/interface[name=Ethernet3]/config/mtu").uint_val(), 9214u);
  gnmi::TypedValue enabled = leaf("/interfaces/interface[name=Ethernet4]/config/enabled");
  // bool_val() gives false for a value of another kind too, so the kind is checked first; without
  // this the next line could pass on a value that is no bool.
  ASSERT_EQ(enabled.value_case(), gnmi::TypedValue::kBoolVal);
  EXPECT_FALSE(enabled.bool_val());
  EXPECT_EQ(leaf("/interfaces/interface[name=Loopback0]/state/type").string_val(), "iana-if-type:softwareLoopback");
}

// Prefix and origin combine with the path; the older element texts still work.
TEST_F(GetTest, PrefixOriginAndElementTexts) {
  Start();
  // Names only the part below the prefix: /interfaces from the prefix and this path together make
  // /interfaces/interface[name=Ethernet1]/state/oper-status.
  gnmi::GetRequest request = GetOf("/interface[name=Ethernet1]/state/oper-status");
  *request.mutable_prefix() = PathOfText("/interfaces");
  request.mutable_prefix()->set_origin("openconfig");
  request.mutable_prefix()->set_target("leaf1");
  auto response = client->Get(ctx, request);
  ASSERT_TRUE(response.ok()) << response.error().message();
  const gnmi::Notification& notification = response->notification(0);
  EXPECT_EQ(notification.prefix().target(), "leaf1");
  ASSERT_EQ(notification.update_size(), 1);
  EXPECT_EQ(PathString(notification.prefix(), notification.update(0).path()),
            "/interfaces/interface[name=Ethernet1]/state/oper-status");
  EXPECT_EQ(notification.update(0).val().string_val(), "UP");

  // The request is otherwise the one that just succeeded, so the origin alone causes kNotFound.
  request.mutable_prefix()->set_origin("vendor-cli");
  EXPECT_EQ(client->Get(ctx, request).error().code(), base::Code::kNotFound);

  gnmi::GetRequest old;
  // The encoding field's zero value is JSON; without PROTO the answer would not be in string_val.
  old.set_encoding(gnmi::PROTO);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The deprecated element field holds plain texts, so the key arrives inside
  // "interface[name=Management1]" and the target has to split it off.
  gnmi::Path* elementsOnly = old.add_path();
  for (const char* text : {"interfaces", "interface[name=Management1]", "name"}) elementsOnly->add_element(text);
#pragma GCC diagnostic pop
  response = client->Get(ctx, old);
  ASSERT_TRUE(response.ok()) << response.error().message();
  EXPECT_EQ(response->notification(0).update(0).val().string_val(), "Management1");
}

class DataFileTest : public TargetTest {
 protected:
  // Returns the path of a file holding text. The ofstream is a temporary that closes at the end of
  // its statement, so the content is written out before a target opens the file.
  std::string Write(const std::string& text) {
    // The process id keeps runs of this test in other build trees off these files.
    std::string path = ::testing::TempDir() + "gnmi-target-data-" + std::to_string(::getpid()) + "-" +
                       std::to_string(files_++) + ".json";
    std::ofstream(path) << text;
    return path;
  }
  // Numbers the files of one test. GoogleTest builds a new fixture object per test, so counting
  // restarts at 0 and a later test in the same process overwrites the earlier file of that number.
  int files_ = 0;
};

// JSON_IETF names carry their module at the top and where it changes; plain JSON never.
TEST_F(DataFileTest, JsonSubtreesQualifyNamesByEncoding) {
  TargetOptions options;
  options.dataFile = Write(R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"et1",
      "config":{"name":"et1","mtu":9000},
      "openconfig-if-ethernet:ethernet":{"config":{"port-speed":"openconfig-if-ethernet:SPEED_10GB"}}}]}})");
  Start(options);
  const std::string path = "/interfaces/interface[name=et1]";
  auto ietf = client->Get(ctx, GetOf(path, gnmi::JSON_IETF));
  ASSERT_TRUE(ietf.ok()) << ietf.error().message();
  // name and config open the value and so carry their module; inside config it is inherited.
  // ethernet belongs to another module and is qualified again. The file lists name before mtu in
  // config, yet the answer has mtu first.
  EXPECT_EQ(ietf->notification(0).update(0).val().json_ietf_val(),
            R"({"openconfig-interfaces:name":"et1","openconfig-interfaces:config":{"mtu":9000,"name":"et1"},)"
            R"("openconfig-if-ethernet:ethernet":{"config":{"port-speed":"openconfig-if-ethernet:SPEED_10GB"}}})");
  auto json = client->Get(ctx, GetOf(path + "/config", gnmi::JSON));
  ASSERT_TRUE(json.ok()) << json.error().message();
  EXPECT_EQ(json->notification(0).update(0).val().json_val(), R"({"mtu":9000,"name":"et1"})");
  auto root = client->Get(ctx, GetOf("/", gnmi::JSON_IETF));
  ASSERT_TRUE(root.ok()) << root.error().message();
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // the qualified container.
  EXPECT_EQ(root->notification(0).update(0).val().json_ietf_val().rfind("{\"openconfig-interfaces:interfaces\":{", 0), 0u);
}

TEST_F(DataFileTest, BadDataFilesFailTheStart) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"interfaces":{}})", "/interfaces: the member's module changes here, so its name must be qualified"},
      {R"({"openconfig-interfaces:interfaces":)", "the value is not JSON"},
      {R"([1,2])", "/: expected a JSON object"},
      {R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet1"},{"name":"Ethernet1"}]}})",
       "/interfaces/interface[name=Ethernet1]: a second entry with the same key"},
      {R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet1"},{"config":{"name":"Ethernet2"}}]}})",
       "/interfaces/interface: a list entry lacks its key name"},
      {R"({"openconfig-interfaces:interfaces":{"interface":[{"name":"Ethernet1","subinterfaces":{"subinterface":)"
       R"([{"index":0},{"index":1},{"index":0}]}}]}})",
       "/interfaces/interface[name=Ethernet1]/subinterfaces/subinterface[index=0]: a second entry with the same key"},
      {R"({"m:top":{"list":[{"config":{}}]}})", "/m:top: no such node in the model"},
      {R"({"m:top":)" + [] {
         std::string object = "1";
         // 300 wrappings plus the object around "m:top" make 301 levels, past the limit of 256.
         for (int i = 0; i < 300; ++i) object = R"({"a":)" + object + "}";
         return object;
       }() + "}",
       "nests deeper than 256 levels"},
  };
  for (const auto& [text, message] : cases) {
    TargetOptions options;
    options.address = "127.0.0.1:0";
    options.dataFile = Write(text);
    auto started = Target::Start(options);
    ASSERT_FALSE(started.ok()) << text;
    EXPECT_EQ(started.error().code(), base::Code::kInvalidArgument);
    EXPECT_NE(started.error().message().find(options.dataFile), std::string::npos) << started.error().message();
    EXPECT_NE(started.error().message().find(message), std::string::npos) << started.error().message();
  }
  // Files it cannot read, each refused with the reader's text rather than read without bound.
  const std::pair<std::string, std::string> unreadable[] = {
      {::testing::TempDir() + "no-such-file.json", "open "},
      {"/dev/zero", "larger than 268435456 bytes"},
      {::testing::TempDir(), "is a directory"},
  };
  // /dev/zero never ends, so only a size limit can stop the read; 268435456 bytes is 256 * 1024 *
  // 1024.
  for (const auto& [file, message] : unreadable) {
    TargetOptions options;
    options.dataFile = file;
    auto started = Target::Start(options);
    ASSERT_FALSE(started.ok()) << file;
    EXPECT_EQ(started.error().code(), base::Code::kInvalidArgument);
    EXPECT_NE(started.error().message().find(message), std::string::npos) << started.error().message();
  }
}

TEST_F(GetTest, GeneratedInterfacesForLoad) {
  TargetOptions options;
  options.interfaces = 2000;
  Start(options);
  auto response = client->Get(ctx, GetOf("/interfaces/interface[name=*]/name"));
  ASSERT_TRUE(response.ok()) << response.error().message();
  const auto& updates = response->notification(0).update();
  ASSERT_EQ(updates.size(), 2000);
  EXPECT_EQ(updates[0].val().string_val(), "Ethernet1");
  // Interfaces come in numeric order, with index i holding number i + 1; in text order Ethernet10
  // would come before Ethernet2.
  EXPECT_EQ(updates[1999].val().string_val(), "Ethernet2000");
  auto type = client->Get(ctx, GetOf("/interfaces/interface[name=Ethernet1234]/state/type"));
  ASSERT_TRUE(type.ok()) << type.error().message();
  EXPECT_EQ(type->notification(0).update(0).val().string_val(), "iana-if-type:ethernetCsmacd");
}

}  // namespace
}  // namespace gnmitarget::testing
