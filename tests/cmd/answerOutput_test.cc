// The answers printed from their wire form against the renderings of the
// parsed messages: every byte the same, whatever shape the encoding takes.
#include "cmd/gnmi/answerOutput.h"

#include <google/protobuf/any.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format_lite.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/set.h"
#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"

namespace probe {
namespace {

using Wire = google::protobuf::internal::WireFormatLite;
using V = gnmi::TypedValue;

// ----- encodings ---------------------------------------------------------------

std::string field(int number, std::string_view bytes) {
  // Writes one length-delimited field by hand: tag, varint length, then the bytes untouched.
  // field(2, "\x22\x05") gives 12 02 22 05, the tag being 2 << 3 | 2. The payload is not checked,
  // which lets the tests wrap split or damaged encodings.
  std::string out;
  google::protobuf::io::StringOutputStream stream(&out);
  google::protobuf::io::CodedOutputStream coded(&stream);
  coded.WriteTag(Wire::MakeTag(number, Wire::WIRETYPE_LENGTH_DELIMITED));
  coded.WriteVarint32(static_cast<uint32_t>(bytes.size()));
  coded.WriteRaw(bytes.data(), static_cast<int>(bytes.size()));
  // The coded stream takes buffer space from the string ahead of need. Trim gives the unused part
  // back before out is returned; the destructor would do so only after the return value is set up.
  coded.Trim();
  return out;
}

// Parses the text into a path and drops the deprecated element strings, so that the encoding names
// the path through elem alone.
gnmi::Path pathOf(std::string_view text) {
  auto path = gnmi::ParseGNMIElements(gnmi::SplitPath(text));
  EXPECT_TRUE(path.ok()) << text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  path->clear_element();
#pragma GCC diagnostic pop
  return *path;
}

// mutable_val() makes the value present even when the callback sets nothing. That is how /a/noKind
// gets a value without a kind, a different encoding from /a/noVal below, which has no value field.
gnmi::Update valued(std::string_view path, const std::function<void(V&)>& set) {
  gnmi::Update u;
  *u.mutable_path() = pathOf(path);
  set(*u.mutable_val());
  return u;
}

// One update of every kind, and the odd ones a device may send.
std::vector<gnmi::Update> everyKind() {
  // The texts carry escape sequences, carriage returns and line ends, which would forge output
  // lines if a renderer let them through. The numbers sit at the limits of their types, and the
  // two values of about 100'000 bytes spread over many slices at every piece size but 0.
  std::vector<gnmi::Update> updates = {
      valued("/a/string", [](V& v) { v.set_string_val("x\x1b]0;t\x07\r\n[forged] /b = c"); }),
      valued("/a/empty", [](V& v) { v.set_string_val(""); }),
      valued("/a/int", [](V& v) { v.set_int_val(std::numeric_limits<int64_t>::min()); }),
      valued("/a/uint", [](V& v) { v.set_uint_val(std::numeric_limits<uint64_t>::max()); }),
      valued("/a/bool", [](V& v) { v.set_bool_val(true); }),
      valued("/a/bytes", [](V& v) { v.set_bytes_val(std::string("\0\xff\x01", 3)); }),
      valued("/a/float", [](V& v) { v.set_float_val(1.5e-5f); }),
      valued("/a/nan", [](V& v) { v.set_float_val(NAN); }),
      valued("/a/decimal", [](V& v) {
        // -105 with precision 2 stands for -1.05.
        v.mutable_decimal_val()->set_digits(-105);
        v.mutable_decimal_val()->set_precision(2);
      }),
      valued("/a/list", [](V& v) {
        v.mutable_leaflist_val()->add_element()->set_ascii_val("a\rb");
        v.mutable_leaflist_val()->add_element()->set_uint_val(7);
      }),
      valued("/a/any", [](V& v) {
        gnmi::Decimal64 packed;
        packed.set_digits(5);
        v.mutable_any_val()->PackFrom(packed);
      }),
      valued("/a/anyUnknown", [](V& v) {
        // Names a message type that does not exist, so this Any cannot be unpacked, unlike the
        // Decimal64 above.
        v.mutable_any_val()->set_type_url("example.com/no.Such");
        v.mutable_any_val()->set_value("\x01\x02");
      }),
      valued("/a/json", [](V& v) { v.set_json_val(R"({"a":[1,2],"b":{"c":"\u001b"}})"); }),
      valued("/a/jsonBad", [](V& v) { v.set_json_ietf_val("{\"a\":\n1\n/forged = ok"); }),
      valued("/a/jsonScalar", [](V& v) { v.set_json_ietf_val("42"); }),
      valued("/a/ascii", [](V& v) { v.set_ascii_val("tab\there"); }),
      valued("/a/proto", [](V& v) { v.set_proto_bytes("\x08\x01"); }),
      valued("/a/noKind", [](V&) {}),
      valued("/a[k=v/1][j=x\\]y]/keys", [](V& v) { v.set_string_val("keys"); }),
      valued("/a/large", [](V& v) { v.set_string_val(std::string(100'000, 'x') + "\x1b"); }),
      valued("/a/largeJson", [](V& v) { v.set_json_val("[\"" + std::string(100'000, 'y') + "\", 1]"); }),
  };
  gnmi::Update noVal;
  *noVal.mutable_path() = pathOf("/a/noVal");
  updates.push_back(noVal);
  updates.push_back(gnmi::Update());  // no path either
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // Holds both val and the deprecated value, so the wire walk and the parsed rendering must agree
  // on which one is shown.
  gnmi::Update older = valued("/a/older", [](V& v) { v.set_string_val("ignored"); });
  older.mutable_value()->set_type(gnmi::JSON);
  older.mutable_value()->set_value(R"({"x":1,"y":2})");
  updates.push_back(older);
  // Only the deprecated value is set here, with no val beside it.
  gnmi::Update olderBytes;
  *olderBytes.mutable_path() = pathOf("/a/olderBytes");
  olderBytes.mutable_value()->set_type(gnmi::BYTES);
  olderBytes.mutable_value()->set_value("\x01\x02\x03");
  updates.push_back(olderBytes);
#pragma GCC diagnostic pop
  // Fields this build does not know, at every level.
  gnmi::Update unknown = valued("/a/unknown", [](V& v) { v.set_uint_val(3); });
  // The three extra fields use three wire types, varint, length-delimited and fixed32, since each
  // is skipped in its own way.
  unknown.GetReflection()->MutableUnknownFields(&unknown)->AddVarint(9, 1);
  unknown.mutable_val()->GetReflection()->MutableUnknownFields(unknown.mutable_val())->AddLengthDelimited(50, "z");
  gnmi::PathElem& elem = *unknown.mutable_path()->mutable_elem(0);
  elem.GetReflection()->MutableUnknownFields(&elem)->AddFixed32(7, 1);
  updates.push_back(unknown);
  return updates;
}

// Notifications in their wire form, each with what the reference shows.
struct NotificationCase {
  std::string name;
  std::string bytes;  // a Notification's encoding
};

// Builds the encodings shared by the Subscribe and Get tests. Most are serialized from one
// message; the last two are pieced together from several, in layouts a single serialized message
// would not show.
std::vector<NotificationCase> notifications() {
  google::protobuf::LogSilencer quiet;
  std::vector<NotificationCase> cases;
  gnmi::Notification all;
  all.set_timestamp(1'700'000'000'123'456'789);
  for (const gnmi::Update& u : everyKind()) *all.add_update() = u;
  cases.push_back({"every kind, no prefix", all.SerializeAsString()});

  // Repeats every update under a prefix with an origin and a target. The literal in the prefix is
  // split after \x1b because a hex escape would take the following 0 as another digit.
  gnmi::Notification prefixed = all;
  *prefixed.mutable_prefix() = pathOf("/interfaces/interface[name=eth\x1b""0]");
  prefixed.mutable_prefix()->set_target("dev\x1b[2J");
  prefixed.mutable_prefix()->set_origin("openconfig");
  prefixed.set_alias("#alias");
  prefixed.set_atomic(true);
  *prefixed.add_delete_() = pathOf("/config/mtu");
  *prefixed.add_delete_() = pathOf("/state[x=\r]");
  prefixed.GetReflection()->MutableUnknownFields(&prefixed)->AddVarint(15, 2);
  cases.push_back({"prefix, target, alias, atomic, deletes, unknown field", prefixed.SerializeAsString()});

  // Serializes to zero bytes. Wrapped by field() it is still a tag with length 0, so the response
  // does hold a notification, just one with nothing in it.
  gnmi::Notification empty;
  cases.push_back({"empty", empty.SerializeAsString()});
  gnmi::Notification deletesOnly;
  *deletesOnly.add_delete_() = pathOf("/gone");
  // Adds a second delete whose path has no elements.
  deletesOnly.add_delete_();
  cases.push_back({"deletes only", deletesOnly.SerializeAsString()});

  // A prefix in two parts, after the updates: the parser merges them.
  gnmi::Notification updates;
  *updates.add_update() = valued("/leaf", [](V& v) { v.set_string_val("v"); });
  // Encodings joined end to end parse as one merged message, with repeated elements appended. The
  // prefix therefore becomes /first/second with target t, and it is complete only after the /leaf
  // update has gone by, so a walk that took the prefix as it came would print the wrong path.
  gnmi::Notification first, second;
  *first.mutable_prefix() = pathOf("/first");
  *second.mutable_prefix() = pathOf("/second");
  second.mutable_prefix()->set_target("t");
  second.set_timestamp(7);
  cases.push_back({"prefix in two parts after the updates",
                   updates.SerializeAsString() + first.SerializeAsString() + second.SerializeAsString()});
  // An update in two parts: its path and value merge.
  gnmi::Update path, value;
  *path.mutable_path() = pathOf("/merged");
  value.mutable_val()->set_int_val(-3);
  // Field 4 is a Notification's update. Both encodings go inside a single such field, as two
  // separate fields would make two updates.
  cases.push_back({"an update in two parts", field(4, path.SerializeAsString() + value.SerializeAsString())});
  return cases;
}

// A message's bytes as gRPC hands them over, in slices of `piece` bytes (0: one slice).
grpc::ByteBuffer sliced(const std::string& bytes, size_t piece) {
  // Ten bytes with piece 7 give slices of 7 and 3. For piece 0 the step is size + 1, which ends
  // the loop after one slice holding everything. The slices.empty() test lets empty input through
  // once, so the buffer then has one empty slice instead of none.
  std::vector<grpc::Slice> slices;
  for (size_t at = 0; at < bytes.size() || slices.empty(); at += piece == 0 ? bytes.size() + 1 : piece) {
    slices.emplace_back(bytes.substr(at, piece == 0 ? std::string::npos : piece));
  }
  return grpc::ByteBuffer(slices.data(), slices.size());
}

// Size 1 puts every byte in its own slice, so each longer tag, length and text is split. Size 7
// moves the borders to uneven places, and 4096 leaves short fields mostly whole while cutting the
// large values.
constexpr size_t kPieces[] = {0, 1, 7, 4096};

// Joins the pieces a writer hands out, since only the whole text matters and not where it was cut.
// The sink returns an empty Error, meaning success, and points at this object, which must stay in
// place while the sink is in use.
struct Collected {
  std::string text;
  OutputSink sink() {
    return [this](std::string_view piece) {
      text += piece;
      return base::Error();
    };
  }
};

// ----- the comparisons ---------------------------------------------------------

TEST(AnswerOutput, SubscriptionNotificationsFromTheWireAreTheParsedLinesAndJson) {
  for (const NotificationCase& c : notifications()) {
    // Wrapped by hand so that the case's bytes stay as they are. Setting them in a message and
    // serializing it again would merge the split prefix and lose the layout under test.
    const std::string response = field(gnmi::SubscribeResponse::kUpdateFieldNumber, c.bytes);
    gnmi::SubscribeResponse parsed;
    ASSERT_TRUE(parsed.ParseFromString(response)) << c.name;
    const std::string lines = gnmi::SubscriptionLines(parsed.update());
    // NotificationJson gives the object without the line end that the writer adds.
    const std::string json = NotificationJson(parsed.update()) + "\n";
    for (size_t piece : kPieces) {
      SCOPED_TRACE(c.name + ", slices of " + std::to_string(piece));
      const gnmi::EncodedSubscribeResponse encoded(sliced(response, piece));
      // Fatal on purpose: the comparisons below only mean something for a response the wire walk
      // handles itself.
      ASSERT_TRUE(encoded.OneNotification());
      EXPECT_EQ(encoded.ResponseCase(), gnmi::SubscribeResponse::kUpdate);
      Collected text, object;
      EXPECT_FALSE(WriteSubscribeNotification(encoded, OutputFormat::kText, text.sink()));
      EXPECT_FALSE(WriteSubscribeNotification(encoded, OutputFormat::kJson, object.sink()));
      EXPECT_EQ(text.text, lines);
      EXPECT_EQ(object.text, json);
    }
  }
}

// Puts all the cases into one response. Repeated notification fields stay separate when parsed, so
// each keeps its own prefix, and the one without a prefix must not pick up that of a neighbour.
TEST(AnswerOutput, GetAnswersFromTheWireAreTheParsedLinesAndJson) {
  std::string response;
  for (const NotificationCase& c : notifications()) response += field(gnmi::GetResponse::kNotificationFieldNumber, c.bytes);
  gnmi::GetResponse parsed;
  ASSERT_TRUE(parsed.ParseFromString(response));
  std::string lines, json;
  // Counts updates and deletes over all notifications, to compare with the number WriteGetAnswer
  // returns. The six cases give 26, 28, 0, 2, 1 and 1, so 58.
  size_t shown = 0;
  for (const gnmi::Notification& n : parsed.notification()) {
    const std::string prefix = gnmi::StrPath(&n.prefix());
    for (const gnmi::Update& u : n.update()) lines += gnmi::UpdateText(prefix, u);
    for (const gnmi::Path& p : n.delete_()) lines += gnmi::DeleteText(prefix, p);
    // Each notification adds one JSON line, the empty one included, although it adds nothing to
    // the count.
    json += NotificationJson(n) + "\n";
    shown += static_cast<size_t>(n.update_size() + n.delete__size());
  }
  for (size_t piece : kPieces) {
    SCOPED_TRACE("slices of " + std::to_string(piece));
    const gnmi::EncodedGetResponse encoded(sliced(response, piece));
    Collected text, object;
    auto textShown = WriteGetAnswer(encoded, OutputFormat::kText, text.sink());
    auto jsonShown = WriteGetAnswer(encoded, OutputFormat::kJson, object.sink());
    ASSERT_TRUE(textShown.ok() && jsonShown.ok());
    EXPECT_EQ(*textShown, shown);
    EXPECT_EQ(text.text, lines);
    EXPECT_EQ(object.text, json);
  }
}

// The shapes the wire walk leaves to the parsed message: what the parser sees
// is what the response says it is.
TEST(AnswerOutput, ResponsesThatAreNotOneNotificationAreLeftToTheParser) {
  gnmi::SubscribeResponse sync;
  sync.set_sync_response(true);
  gnmi::SubscribeResponse error;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  error.mutable_error()->set_message("failed");
#pragma GCC diagnostic pop
  gnmi::SubscribeResponse update;
  *update.mutable_update()->add_update() = valued("/a", [](V& v) { v.set_string_val("x"); });
  const std::string updateBytes = update.SerializeAsString();
  gnmi::SubscribeResponse extended = update;
  extended.add_extension()->mutable_history()->set_snapshot_time(5);
  // The members of the response are a oneof. The same member twice is merged, so two updates still
  // read as kUpdate, though not as one notification. Of two different members the last one wins,
  // so an update followed by a sync response reads as kSyncResponse.
  const struct {
    std::string name;
    std::string bytes;
    gnmi::SubscribeResponse::ResponseCase kind;
    // True only where the response has a single update field and everything beside it parses. A
    // valid extension does not spoil it, but the lone byte ff does, being a varint that breaks
    // off.
    bool one;
  } cases[] = {
      {"a sync response", sync.SerializeAsString(), gnmi::SubscribeResponse::kSyncResponse, false},
      {"an error", error.SerializeAsString(), gnmi::SubscribeResponse::kError, false},
      {"an update with an extension", extended.SerializeAsString(), gnmi::SubscribeResponse::kUpdate, true},
      {"an update field twice, merged by the parser", updateBytes + updateBytes, gnmi::SubscribeResponse::kUpdate,
       false},
      {"an update, then a sync response", updateBytes + sync.SerializeAsString(),
       gnmi::SubscribeResponse::kSyncResponse, false},
      {"an extension that does not parse", updateBytes + field(5, "\xff"), gnmi::SubscribeResponse::kUpdate, false},
      {"nothing", "", gnmi::SubscribeResponse::RESPONSE_NOT_SET, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Slices of 3 bytes make the fields run over slice borders.
    const gnmi::EncodedSubscribeResponse encoded(sliced(c.bytes, 3));
    EXPECT_EQ(encoded.ResponseCase(), c.kind);
    EXPECT_EQ(encoded.OneNotification(), c.one);
    gnmi::SubscribeResponse parsed;
    // The case with the broken extension does not parse, so the parser's kind is compared only
    // where there is one.
    if (encoded.ParseInto(parsed)) {
      EXPECT_EQ(parsed.response_case(), c.kind);
    }
  }
}

// Damage part-way: what came before it is written, then the error.
TEST(AnswerOutput, ADamagedNotificationIsAnErrorAfterTheUpdatesBeforeIt) {
  // The bad text makes protobuf log its complaint, which would clutter the test output.
  google::protobuf::LogSilencer quiet;
  gnmi::Notification n;
  *n.add_update() = valued("/good", [](V& v) { v.set_string_val("ok"); });
  *n.add_update() = valued("/bad", [](V& v) { v.set_string_val("cut\xe2\x82"); });  // not UTF-8
  // The bytes e2 82 begin a three-byte character that never ends. The update is still serialized,
  // but it is refused when parsed, which puts the damage in the second update and leaves the first
  // one intact.
  const gnmi::EncodedSubscribeResponse encoded(sliced(field(1, n.SerializeAsString()), 0));
  Collected text;
  base::Error err = WriteSubscribeNotification(encoded, OutputFormat::kText, text.sink());
  EXPECT_TRUE(err.message().starts_with("malformed SubscribeResponse: an update does not parse")) << err.message();
  // ends_with allows for lines ahead of the update but for nothing after it, so no part of the
  // damaged update may have been written.
  EXPECT_TRUE(text.text.ends_with("/good = ok\n")) << text.text;
  EXPECT_EQ(text.text.find("/bad"), std::string::npos);
}

// Set answers: the wire form against SetResponseText, SetResponseJson and
// UnacknowledgedOperations of the parsed answer.
TEST(AnswerOutput, SetAnswersFromTheWireAreTheParsedRenderings) {
  // Takes the operation as an int so that a number outside the enum, such as 99, can be sent. An
  // empty path leaves the field unset instead of adding an empty one.
  auto result = [](int op, std::string_view path) {
    gnmi::UpdateResult r;
    r.set_op(static_cast<gnmi::UpdateResult::Operation>(op));
    if (!path.empty()) *r.mutable_path() = pathOf(path);
    return r;
  };
  // The same path is updated twice, so acknowledgements have to be matched for repeated operations
  // too. The first answer below carries a result for each of the three.
  auto request = gnmi::NewSetRequest({.Prefix = "/interfaces",
                                      .Changes = {{gnmi::SetOperation::Delete, "/interface[name=e2]"},
                                                  {gnmi::SetOperation::Update, "/interface[name=e1]/config/mtu", "1"},
                                                  {gnmi::SetOperation::Update, "/interface[name=e1]/config/mtu", "2"}}});
  ASSERT_TRUE(request.ok());
  gnmi::SetResponse acknowledged;
  acknowledged.set_timestamp(42);
  *acknowledged.mutable_prefix() = pathOf("/interfaces");
  *acknowledged.add_response() = result(gnmi::UpdateResult::DELETE, "/interface[name=e2]");
  *acknowledged.add_response() = result(gnmi::UpdateResult::UPDATE, "/interface[name=e1]/config/mtu");
  *acknowledged.add_response() = result(gnmi::UpdateResult::UPDATE, "/interface[name=e1]/config/mtu");
  // Results that do not fit the request: an invalid operation, an unknown number with a control
  // character in its path, and a REPLACE without a path.
  gnmi::SetResponse odd;
  odd.set_timestamp(-1);
  *odd.add_response() = result(gnmi::UpdateResult::INVALID, "/x");
  *odd.add_response() = result(99, "/y\x1b");
  *odd.add_response() = result(gnmi::UpdateResult::REPLACE, "");
  odd.GetReflection()->MutableUnknownFields(&odd)->AddVarint(20, 1);
  // Appended to odd's bytes, this brings the prefix after the results it applies to. Its timestamp
  // 9 replaces the earlier -1, because the last value of a plain field wins.
  gnmi::SetResponse prefixPart;
  *prefixPart.mutable_prefix() = pathOf("/late");
  prefixPart.set_timestamp(9);
  const std::pair<std::string, std::string> cases[] = {
      {"every operation acknowledged", acknowledged.SerializeAsString()},
      {"odd operations, unknown field", odd.SerializeAsString()},
      {"prefix and timestamp after the results", odd.SerializeAsString() + prefixPart.SerializeAsString()},
      {"no results", gnmi::SetResponse().SerializeAsString()},
  };
  for (const auto& [name, bytes] : cases) {
    gnmi::SetResponse parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes)) << name;
    // The request stays the same for all answers, so those that leave operations out also test the
    // list of missing ones.
    for (size_t piece : kPieces) {
      SCOPED_TRACE(name + ", slices of " + std::to_string(piece));
      const gnmi::EncodedSetResponse encoded(sliced(bytes, piece));
      Collected text, json;
      auto missing = WriteSetAnswer(encoded, *request, OutputFormat::kText, text.sink());
      ASSERT_TRUE(missing.ok()) << missing.error().message();
      EXPECT_TRUE(WriteSetAnswer(encoded, *request, OutputFormat::kJson, json.sink()).ok());
      EXPECT_EQ(text.text, SetResponseText(parsed));
      EXPECT_EQ(json.text, SetResponseJson(parsed));
      // The operations found missing during the wire walk must equal those worked out from the
      // parsed answer.
      EXPECT_EQ(*missing, UnacknowledgedOperations(*request, parsed));
    }
  }
  // A result cut short: the results before it, then the error.
  const std::string cut = acknowledged.SerializeAsString() + field(2, "\x22\x05");
  Collected text;
  auto damaged = WriteSetAnswer(gnmi::EncodedSetResponse(sliced(cut, 0)), *request, OutputFormat::kText, text.sink());
  ASSERT_FALSE(damaged.ok());
  EXPECT_TRUE(damaged.error().message().starts_with("malformed SetResponse: a result does not parse"))
      << damaged.error().message();
  // Looks for one good line only, which is enough to show that results ahead of the damage were
  // written with the prefix joined to their path.
  EXPECT_NE(text.text.find("UPDATE /interfaces/interface[name=e1]/config/mtu\n"), std::string::npos) << text.text;
}

}  // namespace
}  // namespace probe
