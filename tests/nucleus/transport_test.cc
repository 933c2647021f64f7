/*
 * Checks the gNMI transport on two sides. For decoding, ProcessResponse walks a GetResponse and
 * passes its updates to an injected set-node function, which is a recorder in the parameterised
 * tests and the real interfaces model in one other. For calls, Capabilities, GetWithRequest and
 * Set run over real gRPC against servers on loopback, either a live target or a device that counts
 * calls. Address, Set request and observer travel in the base::Context, so the tests vary the
 * context to steer a call or to make it fail before anything is sent.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <mutex>

#include <grpcpp/grpcpp.h>

#include "generated/arista/yang.h"
#include "gnmiclient/client.h"
#include "gnmiclient/path.h"
#include "nucleus/callContext.h"
#include "nucleus/gnmi_transport.h"
#include "nucleus/southbound.h"
#include "tests/nucleus/callContext.h"
#include "tests/support/pathOf.h"
#include "tools/gnmi-target/target.h"

namespace nucleus {
namespace {

using testsupport::PathOf;

// Joins element names only. Keys are dropped, so interfaces/interface[name=e1] gives
// "/interfaces/interface", and a path without elements gives "".
std::string namesOf(const gnmi::Path& path) {
  std::string text;
  for (const auto& elem : path.elem()) text += "/" + elem.name();
  return text;
}

// A set-node double that records every call and fails on paths whose last
// element is "bad".
struct RecordingSetNode {
  // One invocation of the set-node function. The schema pointer is borrowed and is compared by
  // address, so the schema must stay alive while calls are inspected.
  struct Call {
    const yang::SchemaNode* schema;
    std::string path;
    std::optional<gnmi::TypedValue> value;  // a copy: the response dies with the call
  };
  std::vector<Call> calls;
  // Tests compare the error they get back with this one, to show that it was passed on as it is.
  base::Error failure = base::Error::New("bad update");

  // The lambda captures this, so the recorder must outlive the transport that holds the function
  // and must not be moved meanwhile.
  SetNodeFunc function() {
    return [this](const yang::SchemaNode& schema, const std::any&, const gnmi::Path& path, const std::any& value,
                  std::span<const yang::SetNodeOption> options) -> base::Error {
      // ProcessResponse is expected to pass exactly these two options, in this order, on each
      // call.
      EXPECT_EQ(options.size(), 2u);
      EXPECT_EQ(options[0], yang::SetNodeOption::CreateMissingNodes);
      EXPECT_EQ(options[1], yang::SetNodeOption::TolerateJsonDeviations);
      // This form of any_cast throws unless the any holds exactly a const gnmi::TypedValue*. An
      // update without a value therefore has to arrive as a null pointer of that type, and it is
      // recorded as nullopt.
      const auto* typed = std::any_cast<const gnmi::TypedValue*>(value);
      calls.push_back({&schema, namesOf(path), typed ? std::optional(*typed) : std::nullopt});
      // The call is recorded before the verdict, so failing updates count in calls too. The size
      // check comes first because an empty path has no last element to look at.
      return path.elem_size() > 0 && path.elem(path.elem_size() - 1).name() == "bad" ? failure : base::Error();
    };
  }
};

// A GetResponse as GetWithRequest hands it over (encoded), or parsed.
std::any responseWith(const gnmi::GetResponse& response, bool encoded = true) {
  if (!encoded) return std::any(std::make_shared<gnmi::GetResponse>(response));
  // The slice takes its own copy of the serialized bytes and the ByteBuffer holds a reference to
  // it, so the temporary string may go away.
  grpc::Slice bytes(response.SerializeAsString());
  return std::any(std::make_shared<gnmi::EncodedGetResponse>(grpc::ByteBuffer(&bytes, 1)));
}

// Every case with both forms of the response.
class ProcessResponseTest : public ::testing::TestWithParam<bool> {
 protected:
  // This member hides the free function of the same name, hence the nucleus:: qualifier. A
  // parameter of true selects the encoded form, false the parsed one.
  std::any responseWith(const gnmi::GetResponse& response) { return nucleus::responseWith(response, GetParam()); }

  // Members are initialised in the order they are declared: root reads schema, and transport takes
  // a function bound to recorder. Keep that order when adding fields.
  std::shared_ptr<yang::ModelSchema> schema = *arista::Schema();
  std::any root = std::any(std::shared_ptr<yang::GeneratedRecord>(schema->Root));
  RecordingSetNode recorder;
  Gnmi transport{recorder.function()};
};

// Covers both kinds of empty: no notifications at all, then two notifications without updates.
TEST_P(ProcessResponseTest, EmptyResponsesTouchNothing) {
  gnmi::GetResponse response;
  // A base::Error tests true when it holds an error, so EXPECT_FALSE means success here and below.
  EXPECT_FALSE(transport.ProcessResponse(responseWith(response), root, schema));
  response.add_notification();
  response.add_notification();
  EXPECT_FALSE(transport.ProcessResponse(responseWith(response), root, schema));
  EXPECT_TRUE(recorder.calls.empty());
}

// Of four updates, "/interfaces/ok" passes and "/interfaces/bad" fails, so the last two must not
// be tried and calls holds 2. The third would fail with the same error, so it is the count, not
// the error, that shows where decoding stopped.
TEST_P(ProcessResponseTest, StopsAtTheFirstFailingUpdateAndReturnsItsError) {
  gnmi::GetResponse response;
  auto* first = response.add_notification();
  *first->add_update()->mutable_path() = PathOf({{"interfaces"}, {"ok"}});
  *first->add_update()->mutable_path() = PathOf({{"interfaces"}, {"bad"}});
  *first->add_update()->mutable_path() = PathOf({{"later"}, {"bad"}});
  *response.add_notification()->add_update()->mutable_path() = PathOf({{"never"}});

  base::Error err = transport.ProcessResponse(responseWith(response), root, schema);
  EXPECT_EQ(err, recorder.failure);
  ASSERT_EQ(recorder.calls.size(), 2u);
  EXPECT_EQ(recorder.calls[1].path, "/interfaces/bad");
}

// With a callback, each failing update is told with its full path and the
// rest are still tried.
TEST_P(ProcessResponseTest, ACallbackHearsOfEachFailingUpdateAndDecodingGoesOn) {
  // Three updates in two notifications: the first and the last fail, the middle one passes. That
  // gives three calls but two reports. The first notification's prefix must not carry over, so the
  // last path is "/later/bad" and not "/interfaces/later/bad".
  gnmi::GetResponse response;
  auto* first = response.add_notification();
  *first->mutable_prefix() = PathOf({{"interfaces"}});
  *first->add_update()->mutable_path() = PathOf({{"bad"}});
  *first->add_update()->mutable_path() = PathOf({{"ok"}});
  *response.add_notification()->add_update()->mutable_path() = PathOf({{"later"}, {"bad"}});

  std::vector<std::string> failed;
  base::Error err = transport.ProcessResponse(responseWith(response), root, schema,
                                              [&](const gnmi::Path& path, const base::Error& e) {
                                                EXPECT_EQ(e, recorder.failure);
                                                failed.push_back(namesOf(path));
                                              });
  // The failures went to the callback, so the call as a whole reports no error.
  EXPECT_FALSE(err) << err.message();
  EXPECT_EQ(recorder.calls.size(), 3u);
  EXPECT_EQ(failed, (std::vector<std::string>{"/interfaces/bad", "/later/bad"}));
}

TEST_P(ProcessResponseTest, EveryUpdateGoesAgainstTheRootNodeWithThePrefixInFront) {
  gnmi::GetResponse response;
  auto* prefixed = response.add_notification();
  *prefixed->mutable_prefix() = PathOf({{"interfaces"}, {"interface"}});
  // Target and origin are fields of the prefix, not elements, so they must add nothing to the
  // joined path checked below.
  prefixed->mutable_prefix()->set_target("dev1");
  prefixed->mutable_prefix()->set_origin("openconfig");
  auto* update = prefixed->add_update();
  *update->mutable_path() = PathOf({{"state"}, {"counters"}, {"in-octets"}});
  update->mutable_val()->set_uint_val(5);
  auto* plain = response.add_notification();
  *plain->add_update()->mutable_path() = PathOf({{"interfaces"}});  // no value at all

  ASSERT_FALSE(transport.ProcessResponse(responseWith(response), root, schema));
  ASSERT_EQ(recorder.calls.size(), 2u);
  // Both updates must be resolved from the Device schema. The prefix is put in front of the path
  // instead of being used to pick a deeper starting node: two prefix elements and three path
  // elements arrive as one path of five.
  const yang::SchemaNode* device = schema->SchemaTree->Find("Device");
  for (const auto& call : recorder.calls) EXPECT_EQ(call.schema, device);
  EXPECT_EQ(recorder.calls[0].path, "/interfaces/interface/state/counters/in-octets");
  // An ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(recorder.calls[0].value);
  EXPECT_EQ(recorder.calls[0].value->uint_val(), 5u);
  EXPECT_EQ(recorder.calls[1].path, "/interfaces");
  EXPECT_FALSE(recorder.calls[1].value);
}

// TEST_F and not TEST_P, since the input is no response in either form. Don't call the fixture's
// responseWith here: it uses GetParam, which works only inside a TEST_P.
TEST_F(ProcessResponseTest, ANonGetResponseIsAClearError) {
  base::Error err = transport.ProcessResponse(std::any(42), root, schema);
  ASSERT_TRUE(err);
  EXPECT_NE(err.message().find("not a gNMI GetResponse"), std::string::npos);
  // An empty any is refused as well, not taken for an empty response.
  EXPECT_TRUE(transport.ProcessResponse(std::any(), root, schema));
}

// Bool() yields false and true, so each TEST_P above runs once with the parsed and once with the
// encoded response.
INSTANTIATE_TEST_SUITE_P(EncodedAndParsed, ProcessResponseTest, ::testing::Bool());

// The real set-node function on the interfaces model: a prefixed answer lands
// at the right node.
TEST(ProcessResponseModelTest, PrefixedUpdatesDecodeIntoTheInterfacesTree) {
  // The device starts without any interfaces, so the set-node function has to create the container
  // and both list entries on the way to the leaf.
  AristaOC sbi;
  Gnmi transport(sbi.SetNode());
  std::shared_ptr<yang::ModelSchema> schema = sbi.Schema();
  auto device = std::make_shared<arista::Device>();

  gnmi::GetResponse response;
  auto* notification = response.add_notification();
  *notification->mutable_prefix() = PathOf({{"interfaces"}});
  // With the prefix, the first update means /interfaces/interface[name=Ethernet1]/name with the
  // value "Ethernet1". The leaf is the list key itself, so key and value have to agree.
  for (const char* name : {"Ethernet1", "Ethernet2"}) {
    auto* update = notification->add_update();
    auto* elem = update->mutable_path()->add_elem();
    elem->set_name("interface");
    (*elem->mutable_key())["name"] = name;
    update->mutable_path()->add_elem()->set_name("name");
    update->mutable_val()->set_string_val(name);
  }
  // std::any remembers the exact type put into it, so the Device pointer is converted to the base
  // record type first, the same type the fixture's root holds. The response is encoded here, by
  // the default of the free responseWith.
  ASSERT_FALSE(transport.ProcessResponse(responseWith(response), std::any(std::shared_ptr<yang::GeneratedRecord>(device)),
                                         schema));
  // These two are ASSERTs because the lines after them dereference what they check.
  ASSERT_NE(device->Interfaces, nullptr);
  ASSERT_EQ(device->Interfaces->Interface.size(), 2u);
  EXPECT_EQ(*device->Interfaces->Interface.Find("Ethernet2")->Name, "Ethernet2");
}

// A device that counts every call it gets and answers Set only: it keeps the
// request it got and answers with a canned response, or with a canned status
// when one is given; the other calls are UNIMPLEMENTED.
class CountingDevice final : public gnmi::gNMI::Service {
 public:
  // Port 0 lets the system choose a free port, which gRPC writes to port_ during BuildAndStart.
  // address() is therefore meaningful once the constructor has finished.
  CountingDevice() {
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
    builder.RegisterService(this);
    server_ = builder.BuildAndStart();
  }
  // The mutex and the recorded state are declared after server_ and so are destroyed before it.
  // Shutting down here ends the handlers while the members they use still exist.
  ~CountingDevice() override { server_->Shutdown(); }

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  grpc::Status Capabilities(grpc::ServerContext*, const gnmi::CapabilityRequest*,
                            gnmi::CapabilityResponse*) override {
    return counted();
  }
  grpc::Status Get(grpc::ServerContext*, const gnmi::GetRequest*, gnmi::GetResponse*) override { return counted(); }
  grpc::Status Subscribe(grpc::ServerContext*,
                         grpc::ServerReaderWriter<gnmi::SubscribeResponse, gnmi::SubscribeRequest>*) override {
    return counted();
  }
  grpc::Status Set(grpc::ServerContext* context, const gnmi::SetRequest* request,
                   gnmi::SetResponse* response) override {
    // Handlers run on gRPC's own threads while the test thread reads the same fields, so both
    // sides take the mutex.
    std::lock_guard lock(mutex_);
    ++calls_;
    received_.push_back(*request);
    // Metadata values are not null-terminated, hence the string built from data and size. Without
    // a "username" entry the last recorded name stays.
    auto user = context->client_metadata().find("username");
    if (user != context->client_metadata().end()) username_ = std::string(user->second.data(), user->second.size());
    // The request has been counted and kept by now, so a refused Set still shows in calls() and
    // received().
    if (!status_.ok()) return status_;
    *response = answer;
    return grpc::Status::OK;
  }

  int calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // Returns a copy made under the lock, so the caller can inspect it while handlers go on.
  std::vector<gnmi::SetRequest> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::string username() {
    std::lock_guard lock(mutex_);
    return username_;
  }
  // Applies to Set calls from now on; the other calls answer UNIMPLEMENTED whatever is set here.
  void failWith(grpc::Status status) {
    std::lock_guard lock(mutex_);
    status_ = std::move(status);
  }

  // Tests write this without the lock, so it must be filled before the first Set is sent.
  gnmi::SetResponse answer;

 private:
  grpc::Status counted() {
    std::lock_guard lock(mutex_);
    ++calls_;
    return grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "counted only");
  }

  int port_ = 0;
  int calls_ = 0;
  std::unique_ptr<grpc::Server> server_;
  std::mutex mutex_;
  std::vector<gnmi::SetRequest> received_;
  std::string username_;
  // A default grpc::Status is OK, so Set returns answer until failWith is called.
  grpc::Status status_;
};

// Get, Set without a request, and the configuration calls carry no behaviour:
// they answer empty and contact no device, even with one at hand.
TEST(GnmiTransportTest, OperationsWithoutBehaviourAnswerEmptyAndContactNoDevice) {
  CountingDevice device;
  const base::Context ctx = contextFor(device.address());
  // No set-node function is needed, as this test does not decode a response.
  Gnmi transport(nullptr);
  EXPECT_EQ(transport.Type(), "gnmi");
  auto get = transport.Get(ctx, {"/a"});
  ASSERT_TRUE(get.ok());
  EXPECT_FALSE(get->has_value());
  // The context has a usable config but no "set" entry, so Set succeeds with an empty any. The
  // GnmiSetTest cases add that entry and do reach the device.
  auto set = transport.Set(ctx, {"/a"});
  ASSERT_TRUE(set.ok()) << set.error().message();
  EXPECT_FALSE(set->has_value());
  EXPECT_FALSE(transport.GetConfig().has_value());
  EXPECT_FALSE(transport.SetConfig(std::any(1)));
  EXPECT_FALSE(transport.Close());
  EXPECT_EQ(device.calls(), 0);
  // The count is live: a call that does reach the device is seen.
  EXPECT_FALSE(transport.Capabilities(ctx).ok());
  EXPECT_EQ(device.calls(), 1);
}

TEST(GnmiTransportTest, ContextsWithoutUsableConfigAreClearErrors) {
  // The request itself is fine in both GetWithRequest calls, so the errors can come only from the
  // context: first without a "config" entry, then with a string where a gnmi::Config belongs.
  auto request = std::make_shared<gnmi::GetRequest>();
  auto missing = GetWithRequest(base::Context::Background(), request);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(), "call context has no \"config\" entry");
  auto wrongType = GetWithRequest(base::Context::Background().WithValue("config", std::string("x")), request);
  ASSERT_FALSE(wrongType.ok());
  EXPECT_EQ(wrongType.error().message(), "call context entry \"config\" is not a gnmi::Config");
  Gnmi transport(nullptr);
  EXPECT_FALSE(transport.Capabilities(base::Context::Background()).ok());
}

TEST(GnmiTransportTest, NothingListeningFailsAtTheRpc) {
  // Bind a port, then release it, so nothing listens there.
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  // The address is copied out because the target is destroyed before it is used.
  std::string address = (*target)->address();
  (*target)->Shutdown();
  target->reset();

  // gRPC channels connect lazily, so a refused connection shows up as the status of the call and
  // not when the channel is made.
  auto response = GetWithRequest(contextFor(address), std::make_shared<gnmi::GetRequest>());
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().code(), base::Code::kUnavailable);
}

TEST(GnmiTransportTest, CapabilitiesAndGetReachALiveTarget) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  base::Context ctx = contextFor((*target)->address());
  Gnmi transport(nullptr);
  auto capabilities = transport.Capabilities(ctx);
  ASSERT_TRUE(capabilities.ok()) << capabilities.error().message();
  // The any holds a shared_ptr to the response, and any_cast throws if that exact type is not
  // named.
  auto typed = std::any_cast<std::shared_ptr<gnmi::CapabilityResponse>>(*capabilities);
  EXPECT_EQ(typed->gnmi_version(), "0.7.0");

  auto request = gnmi::NewGetRequest(gnmi::SplitPaths({"/interfaces/interface[name=*]/name"}), "");
  ASSERT_TRUE(request.ok());
  auto response = GetWithRequest(ctx, std::make_shared<gnmi::GetRequest>(*request));
  ASSERT_TRUE(response.ok()) << response.error().message();
  // Unlike Capabilities, the Get answer comes back still encoded, and ForEachUpdate walks it
  // without a parsed GetResponse.
  auto get = std::any_cast<std::shared_ptr<gnmi::EncodedGetResponse>>(*response);
  int updates = 0;
  EXPECT_FALSE(get->ForEachUpdate([&](const gnmi::NotificationView&, const gnmi::UpdateView&) {
    ++updates;
    return base::Error();
  }));
  // The exact number depends on the target's data, so the test asks for at least one update.
  EXPECT_GT(updates, 0);
}

// What an observer in the call context saw: each message's direction, type
// and a copy of it.
struct SeenMessage {
  MessageDirection direction;
  std::string type;
  std::shared_ptr<google::protobuf::Message> copy;
};

// The observer keeps a reference to seen, so the vector must outlive the returned context and
// contexts derived from it.
base::Context observed(const base::Context& ctx, std::vector<SeenMessage>& seen) {
  return WithMessageObserver(ctx, [&seen](MessageDirection direction, const google::protobuf::Message& message) {
    // The observer receives the abstract Message type. New() makes an empty message of the same
    // concrete type, which CopyFrom needs, and the copy stays valid after the call has ended.
    std::shared_ptr<google::protobuf::Message> copy(message.New());
    copy->CopyFrom(message);
    seen.push_back({direction, std::string(message.GetDescriptor()->name()), copy});
  });
}

// Each request before its response, the Get answer parsed from its wire form
// as it came; a failed call shows its request alone.
TEST(GnmiTransportTest, AnObserverSeesEveryRequestAndResponse) {
  auto target = gnmitarget::Target::Start({.address = "127.0.0.1:0"});
  ASSERT_TRUE(target.ok()) << target.error().message();
  std::vector<SeenMessage> seen;
  // Three calls write to one list: Capabilities and Get against the live target give two entries
  // each, and the refused Capabilities gives one, five in all.
  const base::Context ctx = observed(contextFor((*target)->address()), seen);
  ASSERT_TRUE(Gnmi(nullptr).Capabilities(ctx).ok());
  auto request = gnmi::NewGetRequest(gnmi::SplitPaths({"/interfaces/interface[name=*]/name"}), "");
  ASSERT_TRUE(request.ok());
  auto response = GetWithRequest(ctx, std::make_shared<gnmi::GetRequest>(*request));
  ASSERT_TRUE(response.ok()) << response.error().message();
  // This device answers Capabilities with UNIMPLEMENTED, so there is a request to observe but no
  // response.
  CountingDevice refusing;
  EXPECT_FALSE(Gnmi(nullptr).Capabilities(observed(contextFor(refusing.address()), seen)).ok());

  const std::pair<MessageDirection, std::string> expected[] = {
      {MessageDirection::kSent, "CapabilityRequest"}, {MessageDirection::kReceived, "CapabilityResponse"},
      {MessageDirection::kSent, "GetRequest"},        {MessageDirection::kReceived, "GetResponse"},
      {MessageDirection::kSent, "CapabilityRequest"},
  };
  // An ASSERT, since the checks below index seen up to 3.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].direction, expected[i].first) << i;
    EXPECT_EQ(seen[i].type, expected[i].second) << i;
  }
  // Confirms the concrete type before the static_cast on the next line, which does no check of its
  // own.
  EXPECT_EQ(seen[1].copy->GetDescriptor(), gnmi::CapabilityResponse::descriptor());
  EXPECT_EQ(static_cast<const gnmi::CapabilityResponse&>(*seen[1].copy).gnmi_version(), "0.7.0");
  EXPECT_EQ(seen[2].copy->SerializeAsString(), request->SerializeAsString());
  std::vector<std::string> names;
  // The names are read twice, here from the encoded answer the caller got and below from the
  // parsed copy the observer got. Equal lists in equal order show that both saw the same answer.
  EXPECT_FALSE(std::any_cast<std::shared_ptr<gnmi::EncodedGetResponse>>(*response)->ForEachUpdate(
      [&](const gnmi::NotificationView&, const gnmi::UpdateView& update) {
        gnmi::TypedValue value;
        gnmi::AssignValue(update.val, value);
        names.push_back(value.string_val());
        return base::Error();
      }));
  std::vector<std::string> parsedNames;
  for (const auto& notification : static_cast<const gnmi::GetResponse&>(*seen[3].copy).notification()) {
    for (const auto& update : notification.update()) parsedNames.push_back(update.val().string_val());
  }
  // Two empty lists would also be equal, so the comparison needs at least one name to mean
  // something.
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(parsedNames, names);
}

TEST(GnmiTransportTest, AnObserverEntryOfAnotherTypeIsAClearError) {
  CountingDevice device;
  // The config is usable and the device is listening, so the "observer" entry is the only thing
  // wrong. It must be refused before the request goes out, as the count of 0 confirms.
  auto response = Gnmi(nullptr).Capabilities(contextFor(device.address()).WithValue("observer", std::string("x")));
  ASSERT_FALSE(response.ok());
  EXPECT_EQ(response.error().message(), "call context entry \"observer\" is not a nucleus::MessageObserver");
  EXPECT_EQ(device.calls(), 0);
}

// Builds a context with both things Set needs, the config for the address and a shared copy of the
// request.
base::Context setContext(const std::string& address, const gnmi::SetRequest& request) {
  return WithSetRequest(contextFor(address), std::make_shared<gnmi::SetRequest>(request));
}

TEST(GnmiSetTest, SendsTheRequestUnchangedAndReturnsTheResponse) {
  CountingDevice device;
  device.answer.set_timestamp(1700000000000000000);
  device.answer.add_response()->set_op(gnmi::UpdateResult::UPDATE);
  // A delete and an update together, so that the byte comparison below covers more than one kind
  // of change.
  auto request = gnmi::NewSetRequest({.Changes = {{gnmi::SetOperation::Delete, "/interfaces/interface[name=e2]"},
                                                  {gnmi::SetOperation::Update, "/interfaces", R"({"a":1})"}}});
  ASSERT_TRUE(request.ok());
  gnmi::Config config{.Addr = device.address(), .Password = "secret", .Username = "admin"};
  // setContext has already put in a config from contextFor. NewContext adds this one with
  // credentials, and the username is then looked up in the metadata the device received.
  base::Context ctx = gnmi::NewContext(setContext(device.address(), *request), config);

  // The path argument plays no part when the context carries a request: the device must receive
  // exactly that request and no trace of "ignored".
  auto response = Gnmi(nullptr).Set(ctx, {"ignored"});
  ASSERT_TRUE(response.ok()) << response.error().message();
  auto typed = std::any_cast<std::shared_ptr<gnmi::SetResponse>>(*response);
  // Protobuf messages have no operator==, so the serialized bytes are compared instead.
  EXPECT_EQ(typed->SerializeAsString(), device.answer.SerializeAsString());
  ASSERT_EQ(device.received().size(), 1u);
  EXPECT_EQ(device.received()[0].SerializeAsString(), request->SerializeAsString());
  EXPECT_EQ(device.username(), "admin");
}

TEST(GnmiSetTest, RpcErrorsComeBackUnchanged) {
  CountingDevice device;
  device.failWith(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no such leaf"));
  // An empty request is enough, since the device refuses whatever it gets.
  auto response = Gnmi(nullptr).Set(setContext(device.address(), gnmi::SetRequest()), {});
  ASSERT_FALSE(response.ok());
  // Both forms must survive: the text carries the code name and the device's own words, and code()
  // carries the value for callers that branch on it.
  EXPECT_EQ(response.error().message(), "rpc error: code = InvalidArgument desc = no such leaf");
  EXPECT_EQ(response.error().code(), base::Code::kInvalidArgument);
}

TEST(GnmiSetTest, WithoutAUsableRequestOrConfigNothingIsSent) {
  CountingDevice device;
  // Each case breaks one thing. The first has a good config but a GetRequest under "set"; the
  // second has a proper SetRequest but no config.
  const struct {
    base::Context ctx;
    std::string error;
  } cases[] = {
      {contextFor(device.address()).WithValue("set", std::make_shared<gnmi::GetRequest>()),
       "call context entry \"set\" is not a gnmi::SetRequest"},
      {base::Context::Background().WithValue("set", std::make_shared<gnmi::SetRequest>()),
       "call context has no \"config\" entry"},
  };
  for (const auto& c : cases) {
    auto response = Gnmi(nullptr).Set(c.ctx, {});
    ASSERT_FALSE(response.ok()) << c.error;
    EXPECT_EQ(response.error().message(), c.error);
  }
  // Checked after both cases, so one count covers them: neither may reach the device.
  EXPECT_EQ(device.calls(), 0);
}

}  // namespace
}  // namespace nucleus
