/*
 * Sends gNMI Set requests to a target and checks the answer, the tree as Get shows it afterwards,
 * and what ON_CHANGE subscribers receive. SetTest's helpers carry the work: Set makes the call
 * through the generated stub, Json reads a path back as text, and Subscribed opens a stream and
 * drains it up to the sync response, so that later reads show changes only. Several tests take a
 * text of the tree before a refused request and compare it after, since a Set applies as a whole
 * or not at all. A stream has to be subscribed before the Set it watches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "tests/gnmi-target/fixture.h"

namespace gnmitarget::testing {
namespace {

// The text goes in unparsed: a string value needs its own JSON quotes, as in R"("r1")", and
// malformed text reaches the target as it is.
gnmi::Update JsonUpdate(const std::string& path, const std::string& json) {
  gnmi::Update update;
  *update.mutable_path() = PathOfText(path);
  update.mutable_val()->set_json_ietf_val(json);
  return update;
}

class SetTest : public TargetTest {
 protected:
  // Makes one blocking call and returns its gRPC status, so tests can check code and message. A
  // null response is replaced by a local one, and metadata pairs such as username go out with the
  // call. The context is made per call, as it serves one RPC; this also lets threads call Set at
  // the same time.
  grpc::Status Set(const gnmi::SetRequest& request, gnmi::SetResponse* response = nullptr,
                   const base::Metadata& metadata = {}) {
    grpc::ClientContext call;
    for (const auto& [name, value] : metadata) call.AddMetadata(name, value);
    gnmi::SetResponse ignored;
    return gnmi::gNMI::NewStub(client->channel())->Set(&call, request, response ? response : &ignored);
  }

  // An ON_CHANGE stream of path in PROTO, read up to its sync response.
  std::unique_ptr<gnmi::SubscribeStream> Subscribed(const std::string& path) {
    auto stream = client->Subscribe(ctx);
    // ASSERT needs a function returning void, so failures here are reported by EXPECT and returned
    // as null; callers check for null before reading.
    EXPECT_TRUE(stream.ok());
    if (!stream.ok()) return nullptr;
    gnmi::SubscribeRequest subscribe;
    // The list's mode stays unset; its zero value is STREAM, which keeps the stream open for
    // changes.
    subscribe.mutable_subscribe()->set_encoding(gnmi::PROTO);
    gnmi::Subscription* subscription = subscribe.mutable_subscribe()->add_subscription();
    *subscription->mutable_path() = PathOfText(path);
    subscription->set_mode(gnmi::ON_CHANGE);
    EXPECT_FALSE((*stream)->Write(subscribe));
    // Throws away the initial values: reading stops at the sync response, so the caller's next
    // Read returns a change rather than a starting value.
    while (true) {
      auto response = (*stream)->Read();
      EXPECT_TRUE(response.ok() && *response != nullptr);
      if (!response.ok() || *response == nullptr) return nullptr;
      if ((*response)->sync_response()) return std::move(*stream);
    }
  }

  // The JSON_IETF text at path, or "" when it names nothing.
  std::string Json(const std::string& path) {
    auto response = client->Get(ctx, GetOf(path, gnmi::JSON_IETF));
    // Any failure gives "", not only an absent path, so a comparison of two results means
    // something only if one is known not to be empty.
    if (!response.ok()) return "";
    // Only the first update is read, so path should name a single node.
    return response->notification(0).update(0).val().json_ietf_val();
  }
};

TEST_F(SetTest, DeletesThenReplacesThenUpdatesEachAnswered) {
  Start();
  gnmi::SetRequest request;
  *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet1]/config/description");
  *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet4]");
  *request.add_delete_() = PathOfText("/interfaces/interface[name=Nowhere]/config");  // absent: no error
  *request.add_replace() = JsonUpdate("/interfaces/interface[name=Ethernet2]/config", R"({"name":"Ethernet2","mtu":9000})");
  // A typed scalar next to the JSON ones: uint_val 1400 has to be stored like the JSON number, as
  // the check of Ethernet3 further down shows.
  gnmi::Update typed;
  *typed.mutable_path() = PathOfText("/interfaces/interface[name=Ethernet3]/config/mtu");
  typed.mutable_val()->set_uint_val(1400);
  *request.add_update() = typed;
  // Deleted above, so this update recreates the entry with only what it names.
  *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet4]/config/mtu", "2000");
  *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet9]", R"({"config":{"name":"Ethernet9"}})");

  gnmi::SetResponse response;
  ASSERT_TRUE(Set(request, &response).ok());
  EXPECT_GT(response.timestamp(), 0);
  // Flattens each result to "OPERATION path", so that one comparison covers kind, path, order and
  // number, the delete of an absent node included.
  std::vector<std::string> results;
  for (const gnmi::UpdateResult& result : response.response())
    results.push_back(gnmi::UpdateResult::Operation_Name(result.op()) + " " + PathString({}, result.path()));
  EXPECT_EQ(results, (std::vector<std::string>{
                         "DELETE /interfaces/interface[name=Ethernet1]/config/description",
                         "DELETE /interfaces/interface[name=Ethernet4]",
                         "DELETE /interfaces/interface[name=Nowhere]/config",
                         "REPLACE /interfaces/interface[name=Ethernet2]/config",
                         "UPDATE /interfaces/interface[name=Ethernet3]/config/mtu",
                         "UPDATE /interfaces/interface[name=Ethernet4]/config/mtu",
                         "UPDATE /interfaces/interface[name=Ethernet9]",
                     }));
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet1]/config/description"), "");
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet1]/config/mtu"), "1500");
  // JSON_IETF answers name the module of the answered node's members.
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet2]/config"),
            R"({"openconfig-interfaces:mtu":9000,"openconfig-interfaces:name":"Ethernet2"})");
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet3]/config/mtu"), "1400");
  // The entry lost everything with the delete. Its name comes from the key in the path of the
  // later update, and mtu from that update's value; config has no name, since none was sent there.
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet4]"),
            R"({"openconfig-interfaces:name":"Ethernet4","openconfig-interfaces:config":{"mtu":2000}})");
  // The value gave config alone; the entry's own name leaf was filled in from the path's key.
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet9]"),
            R"({"openconfig-interfaces:name":"Ethernet9","openconfig-interfaces:config":{"name":"Ethernet9"}})");
  // Counts requests, not the seven operations inside this one.
  EXPECT_EQ(target->setCalls(), 1u);
}

// Two good operations, then one that fails: the tree stays as it was and the
// answer is the failing operation's.
TEST_F(SetTest, AFailingOperationChangesNothing) {
  Start();
  std::string before = Json("/interfaces");
  // Json gives "" on failure, and two failures would compare equal; this rules that out.
  ASSERT_NE(before, "");
  gnmi::Update bytes;
  *bytes.mutable_path() = PathOfText("/interfaces/interface[name=Ethernet1]/config/description");
  bytes.mutable_val()->set_bytes_val("x");
  struct Case {
    std::string name;
    // Picks the kind of operation together with op's value: true with an empty JSON text sends
    // op's path as a delete, true with a text sends op as a replace, and false sends an update.
    // "key leaf deleted" has "" and becomes a delete; "key disagreeing with the path" has an
    // object and becomes a replace.
    bool isDelete;
    gnmi::Update op;
    grpc::StatusCode code;
    std::string message;
  };
  const Case cases[] = {
      {"outside the models", false, JsonUpdate("/nosuch/config/hostname", R"("r1")"), grpc::StatusCode::NOT_FOUND,
       "update /nosuch/config/hostname: "},
      {"object for a leaf", false, JsonUpdate("/interfaces/interface[name=Ethernet3]/config/mtu", R"({"a":1})"),
       grpc::StatusCode::INVALID_ARGUMENT, "/config/mtu: the JSON value is not an integer (type uint16)"},
      {"array for a container", false, JsonUpdate("/interfaces/interface[name=Ethernet3]/config", "[1,2]"),
       grpc::StatusCode::INVALID_ARGUMENT, "/config: expected a JSON object"},
      {"key disagreeing with the path", true,
       JsonUpdate("/interfaces/interface[name=Ethernet3]", R"({"name":"Ethernet7"})"),
       grpc::StatusCode::INVALID_ARGUMENT, "holds Ethernet7 but the entry's key is Ethernet3"},
      {"malformed JSON", false, JsonUpdate("/interfaces/interface[name=Ethernet3]/config", R"({"mtu":)"),
       grpc::StatusCode::INVALID_ARGUMENT, "the value is not JSON"},
      {"wildcard", false, JsonUpdate("/interfaces/interface[name=*]/config/mtu", "1"),
       grpc::StatusCode::INVALID_ARGUMENT, "\"*\" is not allowed"},
      {"through a leaf", false, JsonUpdate("/interfaces/interface[name=Ethernet3]/name/x", "1"),
       grpc::StatusCode::INVALID_ARGUMENT, "nothing lies below the leaf name"},
      {"bytes value", false, bytes, grpc::StatusCode::INVALID_ARGUMENT, "not accepted"},
      {"key leaf deleted", true, JsonUpdate("/interfaces/interface[name=Ethernet3]/name", ""),
       grpc::StatusCode::INVALID_ARGUMENT, "key leaf cannot be deleted"},
      {"deleted below a list without keys", true, JsonUpdate("/interfaces/interface/config", ""),
       grpc::StatusCode::INVALID_ARGUMENT, "needs its keys before a node below it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three valid operations, touching an existing leaf, another entry and a new entry, come along
    // with the refused one, so an update refused last leaves something of each kind to undo. A
    // refused delete or replace is ahead of the two updates, as the order goes by kind.
    gnmi::SetRequest request;
    *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet1]/config/description");
    *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet2]/config/mtu", "9000");
    *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet9]/config", R"({"name":"Ethernet9"})");
    if (c.isDelete && c.op.val().json_ietf_val().empty()) *request.add_delete_() = c.op.path();
    else if (c.isDelete) *request.add_replace() = c.op;
    else *request.add_update() = c.op;
    grpc::Status status = Set(request);
    EXPECT_EQ(status.error_code(), c.code) << status.error_message();
    EXPECT_NE(status.error_message().find(c.message), std::string::npos) << status.error_message();
    EXPECT_EQ(Json("/interfaces"), before);
  }
}

// A list path takes an array of entries, matched with the list's by their keys.
TEST_F(SetTest, ListsMergeAndReplaceByKey) {
  Start();
  const std::string subinterfaces = "/interfaces/interface[name=Ethernet1]/subinterfaces";
  // Lists the index of each subinterface in the order the target answers; leaving out the key
  // selects all entries. A failed Get gives an empty list.
  auto indexes = [&] {
    auto response = client->Get(ctx, GetOf(subinterfaces + "/subinterface/index"));
    std::vector<uint64_t> seen;
    if (response.ok())
      for (const gnmi::Update& update : response->notification(0).update()) seen.push_back(update.val().uint_val());
    return seen;
  };
  gnmi::SetRequest merge;
  *merge.add_update() = JsonUpdate(subinterfaces + "/subinterface", R"([{"index":1,"config":{"index":1}}])");
  ASSERT_TRUE(Set(merge).ok());
  EXPECT_EQ(indexes(), (std::vector<uint64_t>{0, 1}));
  gnmi::SetRequest replace;
  *replace.add_replace() = JsonUpdate(subinterfaces + "/subinterface", R"([{"index":2},{"index":1}])");
  ASSERT_TRUE(Set(replace).ok());
  // The replace drops entry 0, which its value leaves out. The value names 2 before 1 but the
  // answer has 1 first, so the order is not taken from the value.
  EXPECT_EQ(indexes(), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(Json(subinterfaces + "/subinterface[index=1]/config/index"), "");  // replaced: config gone
  EXPECT_EQ(Json(subinterfaces + "/subinterface[index=1]"), R"({"openconfig-interfaces:index":1})");

  // Emptying the whole list, then failing: every entry comes back, in its place.
  std::string before = Json("/interfaces");
  // The replace comes first in the order of operations, so a refusal at the update has to leave
  // the list as if it had not been emptied. Whole texts are compared, so the order of the entries
  // counts.
  gnmi::SetRequest emptied;
  *emptied.add_replace() = JsonUpdate("/interfaces/interface", "[]");
  *emptied.add_update() = JsonUpdate("/nosuch/config/hostname", R"("r1")");
  EXPECT_EQ(Set(emptied).error_code(), grpc::StatusCode::NOT_FOUND);
  EXPECT_EQ(Json("/interfaces"), before);
}

// Replacing an entry with a value that drops several of its children, as
// subscribers watch: the entry becomes the value, each dropped child a delete.
TEST_F(SetTest, ReplacingAnEntryDropsWhatTheValueLeavesOut) {
  Start();
  // Opened before the Set: changes made earlier would be part of the starting values that
  // Subscribed skips.
  auto stream = Subscribed("/interfaces/interface[name=Ethernet1]");
  ASSERT_NE(stream, nullptr);
  gnmi::SetRequest request;
  *request.add_replace() = JsonUpdate("/interfaces/interface[name=Ethernet1]",
                                      R"({"name":"Ethernet1","config":{"name":"Ethernet1","mtu":9000}})");
  ASSERT_TRUE(Set(request).ok());
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet1]"),
            R"({"openconfig-interfaces:name":"Ethernet1","openconfig-interfaces:config":{"mtu":9000,"name":"Ethernet1"}})");
  std::vector<std::string> deleted;
  // Stops at the first notification that has deletes, so the five expected paths must arrive
  // together in it.
  while (deleted.empty()) {
    auto response = stream->Read();
    ASSERT_TRUE(response.ok() && *response != nullptr);
    for (const gnmi::Path& path : (*response)->update().delete_()) deleted.push_back(PathString({}, path));
  }
  const std::string entry = "/interfaces/interface[name=Ethernet1]";
  // config stays, so its three dropped leaves are reported one by one; state and subinterfaces
  // vanish whole and give one delete each. name and config/mtu are in the value and give none.
  EXPECT_EQ(deleted, (std::vector<std::string>{entry + "/config/description", entry + "/config/enabled",
                                               entry + "/config/type", entry + "/state",
                                               entry + "/subinterfaces"}));
  // The other entries are still found by their keys.
  EXPECT_EQ(Json("/interfaces/interface[name=Loopback0]/config/mtu"), "65535");
}

// Entries made, found and taken back through the list's index: a failing
// request's new entries are gone, and later requests find the right ones.
TEST_F(SetTest, EntriesAreFoundByTheirKeysAfterEveryChange) {
  TargetOptions options;
  options.interfaces = 1000;
  Start(options);
  // Makes entries in two ways, New1 by a path and New2 inside a list value, and removes Ethernet5,
  // before the last operation writes a name that differs from its entry's key.
  gnmi::SetRequest failing;
  *failing.add_update() = JsonUpdate("/interfaces/interface[name=New1]/config/mtu", "1");
  *failing.add_update() = JsonUpdate("/interfaces/interface", R"([{"name":"New2"},{"name":"Ethernet7","config":{"mtu":2}}])");
  *failing.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet5]");
  *failing.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet3]/name", R"("Ethernet4")");
  grpc::Status status = Set(failing);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_NE(status.error_message().find("holds Ethernet4 but the entry's key is Ethernet3"), std::string::npos)
      << status.error_message();
  EXPECT_EQ(Json("/interfaces/interface[name=New1]"), "");
  EXPECT_EQ(Json("/interfaces/interface[name=New2]"), "");
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet5]/config/mtu"), "1500");

  // Reuses keys within one request: Ethernet5 is deleted and made again, and New2 is created by a
  // list value and then found by path in the next operation. A lookup still pointing at the
  // removed entry would fail here.
  gnmi::SetRequest request;
  *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet5]");
  *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet5]/config/mtu", "5");
  *request.add_update() = JsonUpdate("/interfaces/interface", R"([{"name":"New2","config":{"mtu":2}},{"name":"Ethernet7","config":{"mtu":7}}])");
  *request.add_update() = JsonUpdate("/interfaces/interface[name=New2]/config/description", R"("two")");
  ASSERT_TRUE(Set(request).ok());
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet5]"),
            R"({"openconfig-interfaces:name":"Ethernet5","openconfig-interfaces:config":{"mtu":5}})");
  EXPECT_EQ(Json("/interfaces/interface[name=New2]/config"),
            R"({"openconfig-interfaces:description":"two","openconfig-interfaces:mtu":2})");
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet7]/config/mtu"), "7");
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet1000]/config/mtu"), "1500");
}

// Paths are bounded on every RPC and values in depth, so no request can
// build a tree that the walks over it cannot take.
TEST_F(SetTest, DeepPathsAndValuesAreRefused) {
  Start();
  std::string deepPath = "/interfaces";
  for (int i = 0; i < 30000; ++i) deepPath += "/a";
  gnmi::SetRequest deep;
  *deep.add_update() = JsonUpdate(deepPath, "1");
  grpc::Status status = Set(deep);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_NE(status.error_message().find("the path has 30001 elements; at most 64"), std::string::npos)
      << status.error_message().substr(0, 300);
  auto get = client->Get(ctx, GetOf(deepPath));
  EXPECT_EQ(get.error().code(), base::Code::kInvalidArgument);
  auto stream = client->Subscribe(ctx);
  ASSERT_TRUE(stream.ok());
  gnmi::SubscribeRequest subscribe;
  *subscribe.mutable_subscribe()->add_subscription()->mutable_path() = PathOfText(deepPath);
  ASSERT_FALSE((*stream)->Write(subscribe));
  auto answer = (*stream)->Read();
  EXPECT_EQ(answer.error().code(), base::Code::kInvalidArgument);

  // Wraps the number 1 in depth objects: nested(2) is {"b":{"b":1}}.
  auto nested = [](int depth) {
    std::string object = "1";
    for (int i = 0; i < depth; ++i) object = R"({"b":)" + object + "}";
    return object;
  };
  gnmi::SetRequest deepValue;
  *deepValue.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet1]/config", nested(300));
  status = Set(deepValue);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_NE(status.error_message().find("nests deeper than 256 levels"), std::string::npos) << status.error_message();
  // As deep as the bounds allow: the model refuses it, and the tree still answers.
  std::string longest = "/interfaces";
  // Starts at 1 because "interfaces" is the first element: 63 more make 64, the longest path
  // accepted. The 255 levels of the value below stay under 256 too.
  for (int i = 1; i < 64; ++i) longest += "/a";
  gnmi::SetRequest deepest;
  *deepest.add_update() = JsonUpdate(longest, nested(255));
  status = Set(deepest);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  // A message about the first unknown element shows that the length and depth limits let the
  // request through to the model check.
  EXPECT_NE(status.error_message().find("/interfaces/a: "), std::string::npos) << status.error_message();
  EXPECT_NE(Json("/interfaces"), "");
}

// Values that fit the tree's shape must fit the model as configuration: the
// answer names the data path and the reason, and the tree stays as it was.
TEST_F(SetTest, ValuesOutsideTheModelAreRefused) {
  Start();
  const std::string eth1 = "/interfaces/interface[name=Ethernet1]";
  std::string before = Json("/interfaces");
  // Rows differ in the rule they break: state data written as configuration, a number above the
  // uint16 range (70000 against 65535), an identity without its module, and an unknown leaf.
  // reason need only be part of the message.
  const struct {
    gnmi::Update update;
    std::string reason;
  } cases[] = {
      {JsonUpdate(eth1 + "/state/oper-status", R"("DOWN")"),
       eth1 + "/state: state data, not configuration"},
      {JsonUpdate(eth1 + "/config/mtu", "70000"), eth1 + "/config/mtu: 70000 is outside the range"},
      {JsonUpdate(eth1 + "/config", R"({"type":"ethernetCsmacd"})"), "lacks its module"},
      {JsonUpdate(eth1 + "/config/colour", R"("red")"), eth1 + "/config/colour: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    gnmi::SetRequest request;
    *request.add_update() = JsonUpdate(eth1 + "/config/description", R"("first")");
    *request.add_update() = c.update;
    grpc::Status status = Set(request);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_NE(status.error_message().find(c.reason), std::string::npos) << status.error_message();
    EXPECT_EQ(Json("/interfaces"), before);
  }
  // The simulator itself still moves state.
  ASSERT_FALSE(target->SetInterfaceCounter("Ethernet1", "in-errors", 3));
  EXPECT_EQ(Json(eth1 + "/state/counters/in-errors"), R"("3")");
  gnmi::SetRequest valid;
  *valid.add_update() = JsonUpdate(eth1 + "/config", R"({"type":"iana-if-type:softwareLoopback","mtu":9000})");
  EXPECT_TRUE(Set(valid).ok());
}

// A top-level container the device has no data of is written as the catalogue has it.
TEST_F(SetTest, TheCataloguesTopLevelContainersAreWritable) {
  Start();
  gnmi::SetRequest request;
  *request.add_update() =
      JsonUpdate("/routing-policy/policy-definitions/policy-definition[name=ACCEPT]/config/name", R"("ACCEPT")");
  *request.add_update() = JsonUpdate("/openconfig-network-instance:network-instances/network-instance[name=default]/config",
                                     R"({"name":"default"})");
  ASSERT_TRUE(Set(request).ok());
  // The update wrote config/name only; the entry's own name comes from the key in the path, and
  // policy-definition needs no module as it shares its parent's.
  EXPECT_EQ(Json("/routing-policy"), R"({"openconfig-routing-policy:policy-definitions":{"policy-definition":)"
                                     R"([{"name":"ACCEPT","config":{"name":"ACCEPT"}}]}})");
  EXPECT_EQ(Json("/network-instances/network-instance[name=default]/config/name"), R"("default")");
  // Valid JSON and a string, but not in the form the model allows for a hostname.
  gnmi::SetRequest badName;
  *badName.add_update() = JsonUpdate("/system/config/hostname", R"("-not a hostname")");
  grpc::Status status = Set(badName);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  EXPECT_NE(status.error_message().find("/system/config/hostname: "), std::string::npos) << status.error_message();
  EXPECT_EQ(Json("/system/config/hostname"), R"("leaf1")");  // the example device's, unchanged
}

// Deleting a top-level container empties the model, which stays writable.
TEST_F(SetTest, DeletedTopLevelContainersAreWritable) {
  Start();
  gnmi::SetRequest remove;
  *remove.add_delete_() = PathOfText("/interfaces");
  ASSERT_TRUE(Set(remove).ok());
  EXPECT_EQ(client->Get(ctx, GetOf("/interfaces")).error().code(), base::Code::kNotFound);
  gnmi::SetRequest update;
  *update.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet1]/config/mtu", "9000");
  ASSERT_TRUE(Set(update).ok());
  // Shows only what the second Set wrote; the other interfaces do not return when the container is
  // made again.
  EXPECT_EQ(Json("/interfaces"),
            R"({"openconfig-interfaces:interface":[{"name":"Ethernet1","config":{"mtu":9000}}]})");
  auto capabilities = client->Capabilities(ctx, {});
  ASSERT_TRUE(capabilities.ok());
  EXPECT_EQ(capabilities->supported_models(0).name(), "openconfig-interfaces");
}

// A Set whose deadline passes while another call holds the tree is not
// applied: a typed Get of every leaf of many interfaces reads the tree for
// far longer than the Set may wait.
TEST_F(SetTest, SetsPastTheirDeadlineChangeNothing) {
  TargetOptions options;
  // Size matters: the Get has to read long enough for the Set's 20 ms to run out behind it. With
  // few interfaces the Set could get its turn in time and succeed.
  options.interfaces = 5000;
  Start(options);
  grpc::ChannelArguments unbounded;
  // gRPC clients refuse messages above 4 MB by default; -1 lifts that for this large answer.
  unbounded.SetMaxReceiveMessageSize(-1);
  auto reading = gnmi::gNMI::NewStub(
      grpc::CreateCustomChannel(target->address(), grpc::InsecureChannelCredentials(), unbounded));
  std::thread reader([&] {
    grpc::ClientContext call;
    gnmi::GetResponse answer;
    EXPECT_TRUE(reading->Get(&call, GetOf("/interfaces"), &answer).ok());
  });
  // A head start for the Get, which must hold the tree before the Set arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  gnmi::SetRequest late;
  *late.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet1]/config/description", R"("late")");
  grpc::ClientContext call;
  call.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(20));
  gnmi::SetResponse ignored;
  grpc::Status status = gnmi::gNMI::NewStub(client->channel())->Set(&call, late, &ignored);
  // Joined before the checks: reader uses locals of this test by reference, and the Json below
  // then reads the tree once the long Get is done.
  reader.join();
  EXPECT_EQ(status.error_code(), grpc::StatusCode::DEADLINE_EXCEEDED);
  // An absent description means the late update never reached the tree; the count below still
  // includes the call.
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet1]/config/description"), "");
  EXPECT_EQ(target->setCalls(), 1u);
}

TEST_F(SetTest, PrefixAndOriginJoinThePaths) {
  Start();
  gnmi::SetRequest request;
  *request.mutable_prefix() = PathOfText("/interfaces/interface[name=Ethernet3]");
  request.mutable_prefix()->set_origin("openconfig");
  *request.add_update() = JsonUpdate("/config/description", R"("to leaf3")");
  gnmi::SetResponse response;
  ASSERT_TRUE(Set(request, &response).ok());
  EXPECT_EQ(PathString({}, response.prefix()), "/interfaces/interface[name=Ethernet3]");
  // Prefix and relative path together reach the leaf: the entry comes from the prefix,
  // /config/description from the update.
  EXPECT_EQ(Json("/interfaces/interface[name=Ethernet3]/config/description"), R"("to leaf3")");
  // Only the origin differs from the request accepted above, so it alone causes NOT_FOUND.
  request.mutable_prefix()->set_origin("vendor-cli");
  EXPECT_EQ(Set(request).error_code(), grpc::StatusCode::NOT_FOUND);
}

// Every model of the catalogue is written and watched like the interfaces:
// a Set of the system's hostname, a BGP neighbour (its protocol keyed by a
// bare identity) and the DNS servers, seen by an ON_CHANGE subscriber of
// the parts it touched, removals as deletes.
TEST_F(SetTest, AnyModelIsWrittenAndWatched) {
  Start();
  // The identifier key is written bare here; the notification later gives it as
  // openconfig-policy-types:BGP, so bgpPath below spells it out.
  const std::string neighbor = "/network-instances/network-instance[name=DEFAULT]/protocols/"
                               "protocol[identifier=BGP][name=BGP]/bgp/neighbors/neighbor[neighbor-address=10.0.1.0]";
  // Two streams on two models, both open before the Set, since one request is to reach both.
  auto system = Subscribed("/system");
  auto bgp = Subscribed(neighbor + "/config");
  ASSERT_NE(system, nullptr);
  ASSERT_NE(bgp, nullptr);
  gnmi::SetRequest request;
  *request.add_update() = JsonUpdate("/system/config/hostname", R"("r1")");
  *request.add_replace() =
      JsonUpdate("/system/dns/servers/server", R"([{"address":"192.0.2.53","config":{"address":"192.0.2.53"}}])");
  gnmi::Update description;
  *description.mutable_path() = PathOfText(neighbor + "/config/description");
  description.mutable_val()->set_string_val("spine1, rack 4");
  *request.add_update() = description;
  ASSERT_TRUE(Set(request).ok());

  // Reads stream until it has seen every one of wanted.
  auto until = [](gnmi::SubscribeStream& stream, std::set<std::string> wanted) {
    // Returns wanted once all of it was seen, ignoring further changes, so the caller's comparison
    // succeeds. When the stream ends first it returns what did arrive, and the failed comparison
    // prints it. Without that exit a closed stream would loop forever.
    std::set<std::string> seen;
    while (!std::includes(seen.begin(), seen.end(), wanted.begin(), wanted.end())) {
      auto response = stream.Read();
      if (!response.ok() || *response == nullptr) return seen;
      const gnmi::Notification& notification = (*response)->update();
      for (const gnmi::Update& update : notification.update())
        seen.insert(PathString(notification.prefix(), update.path()) + "=" + update.val().string_val());
      for (const gnmi::Path& deleted : notification.delete_()) seen.insert("deleted " + PathString({}, deleted));
    }
    return wanted;
  };
  const std::set<std::string> systemChanges = {
      "/system/config/hostname=r1", "deleted /system/dns/servers/server[address=198.51.100.53]",
      "deleted /system/dns/servers/server[address=192.0.2.53]/config/port",
      "deleted /system/dns/servers/server[address=192.0.2.53]/state"};
  EXPECT_EQ(until(*system, systemChanges), systemChanges);
  const std::string bgpPath = "/network-instances/network-instance[name=DEFAULT]/protocols/"
                              "protocol[identifier=openconfig-policy-types:BGP][name=BGP]/bgp/neighbors/"
                              "neighbor[neighbor-address=10.0.1.0]/config/description=spine1, rack 4";
  EXPECT_EQ(until(*bgp, {bgpPath}), std::set<std::string>{bgpPath});
  EXPECT_EQ(Json("/system/dns/servers"),
            R"({"openconfig-system:server":[{"address":"192.0.2.53","config":{"address":"192.0.2.53"}}]})");
}

// A Set refused at its last operation, or halfway through one value,
// changes no model: not the operations before it, nor the members of the
// value before the one refused.
TEST_F(SetTest, ARefusedSetChangesNoModel) {
  Start();
  // Taken at the root, so a stray change shows whichever model it is in.
  const std::string before = Json("/");
  ASSERT_NE(before, "");
  const std::string neighbors = "/network-instances/network-instance[name=DEFAULT]/protocols/"
                                "protocol[identifier=BGP][name=BGP]/bgp/neighbors";
  // Each row fails at another point: on state data reached by path, on the second member of a
  // value whose first, hostname, is fine, and on an empty state object next to a valid config.
  const struct {
    gnmi::Update refused;
    std::string reason;
  } cases[] = {
      {JsonUpdate(neighbors + "/neighbor[neighbor-address=10.0.2.0]/state/session-state", R"("IDLE")"),
       "/neighbor[neighbor-address=10.0.2.0]/state: state data, not configuration"},
      {JsonUpdate("/system/config", R"({"hostname":"r2","login-banner":5})"),
       "/system/config/login-banner: 5 is not a JSON string (type string)"},
      {JsonUpdate("/components/component[name=Linecard1]", R"({"config":{"name":"Linecard1"},"state":{}})"),
       "/components/component[name=Linecard1]/state: state data, not configuration"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // The valid operations span ACLs, system and network instances, and mix a delete, a replace
    // and updates, so undoing must reach across models.
    gnmi::SetRequest request;
    *request.add_delete_() = PathOfText("/acl/acl-sets/acl-set[name=MGMT-IN][type=ACL_IPV4]/acl-entries/acl-entry[sequence-id=10]");
    *request.add_replace() = JsonUpdate("/system/dns/servers", "{}");
    *request.add_update() = JsonUpdate("/system/config/hostname", R"("r1")");
    *request.add_update() = JsonUpdate(neighbors + "/neighbor[neighbor-address=10.0.9.0]/config",
                                       R"({"neighbor-address":"10.0.9.0","peer-as":65200})");
    *request.add_update() = c.refused;
    grpc::Status status = Set(request);
    EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
    EXPECT_NE(status.error_message().find(c.reason), std::string::npos) << status.error_message();
    EXPECT_EQ(Json("/"), before);
  }
}

// Of several refused operations the first in request order answers, whatever
// the kind of its refusal.
TEST_F(SetTest, TheFirstRefusedOperationAnswers) {
  Start();
  // The delete breaks the key leaf rule (INVALID_ARGUMENT) and the update names no model
  // (NOT_FOUND). Deletes come first, so the delete's code must be the one returned.
  gnmi::SetRequest request;
  *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet1]/name");
  *request.add_update() = JsonUpdate("/nosuch/config/hostname", R"("r1")");
  grpc::Status status = Set(request);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INVALID_ARGUMENT);
  // rfind with position 0 tests the start of the message, where the refused operation is named.
  EXPECT_EQ(status.error_message().rfind("delete /interfaces/interface[name=Ethernet1]/name: ", 0), 0u)
      << status.error_message();
}

// A Set too large for the change feed to list reaches ON_CHANGE subscribers
// from the tree's change marks instead.
TEST_F(SetTest, SetsTooLargeToListStillReachSubscribers) {
  TargetOptions options;
  options.interfaces = 10001;
  // Operations count against maxPaths, so it has to be above the 10001 updates sent here.
  options.maxPaths = 20000;
  Start(options);
  const std::string last = "/interfaces/interface[name=Ethernet10001]/config/mtu";
  auto stream = Subscribed(last);
  ASSERT_NE(stream, nullptr);
  gnmi::SetRequest request;
  for (int i = 1; i <= 10001; ++i)
    *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet" + std::to_string(i) + "]/config/mtu", "9000");
  ASSERT_TRUE(Set(request).ok());
  // The first message after the sync response must already be the change, and hold this one leaf
  // alone.
  auto response = stream->Read();
  ASSERT_TRUE(response.ok() && *response != nullptr);
  const gnmi::Notification& notification = (*response)->update();
  ASSERT_EQ(notification.update_size(), 1);
  EXPECT_EQ(PathString(notification.prefix(), notification.update(0).path()), last);
  EXPECT_EQ(notification.update(0).val().uint_val(), 9000u);
}

TEST_F(SetTest, ReadOnlyAndCredentialsRefuseAndStillCount) {
  TargetOptions options;
  options.username = "admin";
  options.password = "s3cret";
  options.readOnly = true;
  Start(options);
  gnmi::SetRequest request;
  *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet2]/config/mtu", "9000");
  // Credentials are checked before the read-only rule: without them the answer is UNAUTHENTICATED,
  // with them PERMISSION_DENIED.
  EXPECT_EQ(Set(request).error_code(), grpc::StatusCode::UNAUTHENTICATED);
  EXPECT_EQ(Set(request, nullptr, {{"username", "admin"}, {"password", "s3cret"}}).error_code(),
            grpc::StatusCode::PERMISSION_DENIED);
  EXPECT_EQ(target->setCalls(), 2u);
}

TEST_F(SetTest, OnChangeSubscribersSeeUpdatesAndDeletes) {
  Start();
  auto stream = Subscribed("/interfaces/interface[name=Ethernet1]/config");
  ASSERT_NE(stream, nullptr);
  gnmi::SetRequest request;
  *request.add_delete_() = PathOfText("/interfaces/interface[name=Ethernet1]/config/description");
  *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet1]/config/mtu", "9000");
  ASSERT_TRUE(Set(request).ok());
  std::vector<std::string> seen;
  // Collects until both changes are in, whether they come in one notification or two.
  while (seen.size() < 2) {
    auto response = stream->Read();
    ASSERT_TRUE(response.ok() && *response != nullptr);
    const gnmi::Notification& notification = (*response)->update();
    for (const gnmi::Update& update : notification.update())
      seen.push_back(PathString(notification.prefix(), update.path()) + "=" + std::to_string(update.val().uint_val()));
    for (const gnmi::Path& deleted : notification.delete_()) seen.push_back("deleted " + PathString({}, deleted));
  }
  // Sorted, so the order of arrival does not matter; "/" comes before "d", which puts the update
  // first in the expected list.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"/interfaces/interface[name=Ethernet1]/config/mtu=9000",
                                            "deleted /interfaces/interface[name=Ethernet1]/config/description"}));
}

// Every request sets two interfaces' MTU to one value; a Get of both never
// sees them differ.
TEST_F(SetTest, ConcurrentGetsNeverSeeHalfARequest) {
  Start();
  // Shared by the four getters, with a limit of its own: 60 seconds for all their Gets together.
  base::Context getCtx = base::Context::Background().WithTimeout(std::chrono::seconds(60));
  std::atomic<int> torn{0}, failed{0};
  std::vector<std::thread> threads;
  for (int setter = 0; setter < 4; ++setter) {
    threads.emplace_back([&, setter] {
      for (int i = 0; i < 50; ++i) {
        gnmi::SetRequest request;
        // Different for every request: setter 0 sends 1000 to 1049, setter 1 sends 1100 to 1149,
        // and so on up to 1349 for setter 3. Halves of two requests can therefore never look
        // equal.
        std::string mtu = std::to_string(1000 + setter * 100 + i);
        *request.add_replace() = JsonUpdate("/interfaces/interface[name=Ethernet1]/config/mtu", mtu);
        *request.add_update() = JsonUpdate("/interfaces/interface[name=Ethernet2]/config/mtu", mtu);
        if (!Set(request).ok()) ++failed;
      }
    });
  }
  for (int getter = 0; getter < 4; ++getter) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        // Both leaves go in one Get, because two calls could see a Set in between. Each path gives
        // its own notification.
        gnmi::GetRequest both = GetOf("/interfaces/interface[name=Ethernet1]/config/mtu");
        *both.add_path() = PathOfText("/interfaces/interface[name=Ethernet2]/config/mtu");
        auto answer = client->Get(getCtx, both);
        if (!answer.ok()) {
          ++failed;
          continue;
        }
        // A Get may run before the first Set, so the example device has to give both interfaces
        // the same MTU or it would count as torn.
        if (answer->notification(0).update(0).val().uint_val() != answer->notification(1).update(0).val().uint_val())
          ++torn;
      }
    });
  }
  // The threads hold references to locals of this test, so they must end before it does and before
  // the totals are read.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(target->setCalls(), 200u);
}

}  // namespace
}  // namespace gnmitarget::testing
