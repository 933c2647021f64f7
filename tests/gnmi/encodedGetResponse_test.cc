/*
 * Checks that EncodedGetResponse, walking the wire bytes of a GetResponse, hands over what
 * protobuf's own parser finds in the same bytes. The views it passes to the callbacks are turned
 * back into messages, and MessageDifferencer compares them with a reference walk over the parsed
 * response. The bytes are cut into slices of several sizes, so that fields straddle slice borders.
 * Further tests cover fields out of order, a callback that returns an error, and cut or malformed
 * bytes, where both the error text and the updates handed over before it count.
 */
#include "platform/gnmi/encodedGetResponse.h"

#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gnmi {
namespace {

using google::protobuf::util::MessageDifferencer;

// What ForEachUpdate handed over, as messages: each update's path and value
// with its notification's prefix.
struct Seen {
  // Runs parallel to updates: entry i is the prefix of the notification that holds update i, so a
  // notification with two updates enters its prefix twice.
  std::vector<Path> prefixes;
  std::vector<Update> updates;
};

// Keeps the updates beside the error, because a walk that fails midway has already handed over the
// updates before the fault and the tests check both.
struct Walk {
  Seen seen;
  base::Error err;
};

// Goes back from view to message with an empty PathView as the first path, so that the result
// holds the update's own path without the notification's prefix.
Update messageOf(const UpdateView& view) {
  Update update;
  // mutable_path() marks the path as present even when nothing is put in it. walkParsed does the
  // same on its side, since MessageDifferencer::Equals tells an absent submessage from an empty
  // one.
  AssignPath(PathView(), view.path, *update.mutable_path());
  // Calling mutable_val() would already set an empty val, so an update without one, such as the
  // last in everyKind, has to skip the call.
  if (view.val.present) AssignValue(view.val, *update.mutable_val());
  return update;
}

Path messageOf(const PathView& view) {
  Path path;
  AssignPath(PathView(), view, path);
  return path;
}

// Collects into messages inside the callback, so no view is kept after the callback returns.
Walk walk(const grpc::ByteBuffer& bytes) {
  Walk walk;
  walk.err = EncodedGetResponse(bytes).ForEachUpdate([&](const NotificationView& n, const UpdateView& u) {
    walk.seen.prefixes.push_back(messageOf(n.prefix));
    walk.seen.updates.push_back(messageOf(u));
    // An empty Error means success and lets the walk go on to the next update.
    return base::Error();
  });
  return walk;
}

// The same walk over the message protobuf's parser made: the reference.
Seen walkParsed(const GetResponse& response) {
  Seen seen;
  for (const Notification& n : response.notification()) {
    // Taken by value, so that clearing fields below changes a copy and leaves the caller's
    // response whole for further comparisons.
    for (Update u : n.update()) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      u.clear_value();  // not handed over, as nothing reads it
#pragma GCC diagnostic pop
      // messageOf does not carry duplicates over, and everyKind sets them to 3, so the reference
      // has to drop them to compare equal.
      u.clear_duplicates();
      u.mutable_path();  // an absent path reads as an empty one
      seen.prefixes.push_back(n.prefix());
      seen.updates.push_back(u);
    }
  }
  return seen;
}

void expectSame(const Seen& got, const Seen& want) {
  // A mismatch ends this function, which keeps the loop from indexing past the shorter list. The
  // calling test still runs on.
  ASSERT_EQ(got.updates.size(), want.updates.size());
  for (size_t i = 0; i < got.updates.size(); ++i) {
    EXPECT_TRUE(MessageDifferencer::Equals(got.updates[i], want.updates[i])) << i << ": " << got.updates[i].DebugString();
    EXPECT_TRUE(MessageDifferencer::Equals(got.prefixes[i], want.prefixes[i]))
        << i << ": " << got.prefixes[i].DebugString();
  }
}

// The bytes in slices of `piece` bytes, as gRPC hands over a large answer.
grpc::ByteBuffer inSlices(const std::string& bytes, size_t piece) {
  std::vector<grpc::Slice> slices;
  // substr shortens the last slice: 10 bytes in pieces of 4 give 4, 4 and 2. Empty bytes give no
  // slice at all, and piece must not be 0, as the loop would then never advance.
  for (size_t at = 0; at < bytes.size(); at += piece) slices.emplace_back(bytes.substr(at, piece));
  return grpc::ByteBuffer(slices.data(), slices.size());
}

// Builds interface[name=X]/name with X as its value too, so updates made from different names
// differ in both path and value.
Update nameUpdate(const std::string& name) {
  Update u;
  PathElem* interface = u.mutable_path()->add_elem();
  interface->set_name("interface");
  (*interface->mutable_key())["name"] = name;
  u.mutable_path()->add_elem()->set_name("name");
  u.mutable_val()->set_string_val(name);
  return u;
}

// An update of every value kind, and paths with every field.
Notification everyKind() {
  Notification n;
  // The updates added here have a value but no path, so they also test that an absent path comes
  // out as an empty one.
  auto add = [&](auto set) { set(*n.add_update()->mutable_val()); };
  // A negative int64 and UINT64_MAX both fill the longest varint, ten bytes, which small slices
  // then split.
  add([](TypedValue& v) { v.set_int_val(-5); });
  add([](TypedValue& v) { v.set_uint_val(UINT64_MAX); });
  add([](TypedValue& v) { v.set_bool_val(true); });
  add([](TypedValue& v) { v.set_float_val(1.5f); });
  // The length is given because the literal starts with a NUL and would otherwise make an empty
  // string.
  add([](TypedValue& v) { v.set_bytes_val(std::string("\0\xff", 2)); });
  add([](TypedValue& v) { v.set_ascii_val("ascii"); });
  add([](TypedValue& v) { v.set_proto_bytes("proto"); });
  add([](TypedValue& v) { v.set_json_val("{}"); });
  // The value kinds form a oneof, so an empty string is still a set value and must not come back
  // as no value.
  add([](TypedValue& v) { v.set_string_val(""); });
  add([](TypedValue& v) {
    v.mutable_decimal_val()->set_digits(12345);
    v.mutable_decimal_val()->set_precision(2);
  });
  add([](TypedValue& v) {
    v.mutable_leaflist_val()->add_element()->set_string_val("a");
    v.mutable_leaflist_val()->add_element()->set_int_val(2);
  });
  add([](TypedValue& v) {
    Decimal64 packed;
    packed.set_digits(1);
    v.mutable_any_val()->PackFrom(packed);
  });
  // Has the deprecated value but no val, so the view must report val as not present; otherwise
  // messageOf would add a val that the reference lacks.
  Update* full = n.add_update();
  Path* path = full->mutable_path();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  path->add_element("old");
  full->mutable_value()->set_value("older form");
#pragma GCC diagnostic pop
  path->set_origin("openconfig");
  path->set_target("dev1");
  PathElem* keyed = path->add_elem();
  keyed->set_name("ecmp");
  (*keyed->mutable_key())["a"] = "1";
  (*keyed->mutable_key())["b"] = "\xc3\xa9";
  path->add_elem()->set_name("state");
  full->set_duplicates(3);
  return n;
}

// The tests rely on this order: notification 0 has two updates and no prefix, 1 has a prefix, two
// updates and a delete, 2 has no updates, 3 holds the value kinds and 4 one last update behind
// them.
GetResponse sample() {
  GetResponse response;
  Notification* plain = response.add_notification();
  *plain->add_update() = nameUpdate("eth0");
  *plain->add_update() = nameUpdate("eth1");
  Notification* prefixed = response.add_notification();
  prefixed->set_timestamp(1500000000);
  prefixed->mutable_prefix()->set_target("dev1");
  prefixed->mutable_prefix()->add_elem()->set_name("interfaces");
  *prefixed->add_update() = nameUpdate("eth2");
  prefixed->add_update()->mutable_val()->set_json_ietf_val(R"({"a":[1,2]})");
  *prefixed->add_delete_() = nameUpdate("gone").path();
  response.add_notification()->set_alias("no updates");
  *response.add_notification() = everyKind();
  *response.add_notification()->add_update() = nameUpdate("eth3");
  // An empty extension gives the response a top-level field that is not a notification, which the
  // walk has to step over.
  response.mutable_extension()->Add();
  return response;
}

TEST(EncodedGetResponseTest, HandsOverWhatTheParsedMessageHolds) {
  const GetResponse response = sample();
  const std::string bytes = response.SerializeAsString();
  // From one slice for the whole answer down to one byte per slice, where tags, lengths and
  // strings are all split.
  for (size_t piece : {bytes.size(), size_t{1}, size_t{7}, size_t{64}}) {
    SCOPED_TRACE(piece);
    Walk walked = walk(inSlices(bytes, piece));
    ASSERT_FALSE(walked.err) << walked.err.message();
    expectSame(walked.seen, walkParsed(response));
  }
  // A buffer without slices is the encoding of an empty message: no updates, and no error either.
  Walk empty = walk(grpc::ByteBuffer());
  EXPECT_FALSE(empty.err);
  EXPECT_TRUE(empty.seen.updates.empty());
}

// The notification walk: begin and end for every notification, those without
// updates too, with its timestamp and delete paths; each update's encoding
// is the whole Update message.
TEST(EncodedGetResponseTest, NotificationWalkHandsOverTimestampsDeletesAndWholeUpdates) {
  GetResponse response = sample();
  response.mutable_notification(0)->set_timestamp(-7);
  // Notification 1 already deletes a path that starts with interface, so with these two its lines
  // read "begin 1500000000 interface gone also" and the same with end.
  response.mutable_notification(1)->add_delete_()->add_elem()->set_name("gone");
  response.mutable_notification(1)->add_delete_()->add_elem()->set_name("also");
  std::vector<std::string> seen;
  std::vector<Update> updates;
  auto note = [&](const char* what) {
    // what is captured by value because note has returned by the time the walk calls the lambda;
    // seen stays a reference, so begin and end lines land in one list in call order.
    return [&, what](const NotificationView& n) {
      std::string line = std::string(what) + " " + std::to_string(n.timestamp);
      for (std::string_view bytes : n.deletes) {
        Path path;
        EXPECT_TRUE(path.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
        line += " " + path.elem(0).name();
      }
      seen.push_back(line);
      return base::Error();
    };
  };
  const std::string bytes = response.SerializeAsString();
  for (size_t piece : {bytes.size(), size_t{3}}) {
    SCOPED_TRACE(piece);
    // Both lists outlive a round, so without clearing them the second slice size would be compared
    // with the results of the first as well.
    seen.clear();
    updates.clear();
    base::Error err = EncodedGetResponse(inSlices(bytes, piece))
                          .ForEachNotification(note("begin"),
                                               [&](const NotificationView&, const UpdateView& u) {
                                                 EXPECT_TRUE(updates.emplace_back().ParseFromArray(
                                                     u.encoding.data(), static_cast<int>(u.encoding.size())));
                                                 return base::Error();
                                               },
                                               note("end"));
    ASSERT_FALSE(err) << err.message();
    std::vector<std::string> expected;
    for (int i = 0; i < response.notification_size(); ++i) {
      std::string deletes;
      for (const Path& path : response.notification(i).delete_()) deletes += " " + path.elem(0).name();
      for (const char* what : {"begin ", "end "}) {
        expected.push_back(what + std::to_string(response.notification(i).timestamp()) + deletes);
      }
    }
    EXPECT_EQ(seen, expected);
    // Each notification adds two lines, so index 2 is the begin of notification 1. Its deletes
    // must be known by then, although they follow the updates in the encoding.
    EXPECT_TRUE(seen[2].ends_with(" gone also")) << seen[2];
    std::vector<Update> want;
    for (const Notification& n : response.notification()) want.insert(want.end(), n.update().begin(), n.update().end());
    ASSERT_EQ(updates.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(MessageDifferencer::Equals(updates[i], want[i])) << i;
  }
}

// Encodings may place and repeat fields in any order; a repeated message
// field merges. Every update must see the notification's final prefix.
TEST(EncodedGetResponseTest, PrefixAfterTheUpdatesAndInPartsApplies) {
  Notification updates, prefixPath, prefixTarget;
  *updates.add_update() = nameUpdate("eth0");
  *updates.add_update() = nameUpdate("eth1");
  prefixPath.mutable_prefix()->add_elem()->set_name("interfaces");
  prefixTarget.mutable_prefix()->set_target("dev1");
  // Joined encodings parse as one merged message, so this notification has half of its prefix
  // before the updates and the other half after them.
  const std::string notification =
      prefixPath.SerializeAsString() + updates.SerializeAsString() + prefixTarget.SerializeAsString();
  GetResponse wrapper;
  wrapper.add_notification();
  std::string bytes = wrapper.SerializeAsString();  // tag and length 0 ...
  bytes.resize(bytes.size() - 1);
  bytes.push_back(static_cast<char>(notification.size()));  // ... now the real length (< 128)
  bytes += notification;

  GetResponse parsed;
  // Shows first that protobuf accepts the handmade bytes and merges the prefix, so that a failure
  // below points at the walk.
  ASSERT_TRUE(parsed.ParseFromString(bytes));
  ASSERT_EQ(parsed.notification(0).prefix().target(), "dev1");
  Walk walked = walk(inSlices(bytes, 5));
  ASSERT_FALSE(walked.err) << walked.err.message();
  expectSame(walked.seen, walkParsed(parsed));
}

TEST(EncodedGetResponseTest, StopsAtTheFirstErrorAndPassesItOn) {
  const base::Error refused = base::Error::New("refused");
  int calls = 0;
  base::Error err = EncodedGetResponse(inSlices(sample().SerializeAsString(), 3))
                        .ForEachUpdate([&](const NotificationView&, const UpdateView&) {
                          // Fails on the second update. The sample has more, so a count that stays
                          // at 2 shows that none was handed over after the error.
                          return ++calls == 2 ? refused : base::Error();
                        });
  EXPECT_EQ(err, refused);
  EXPECT_EQ(calls, 2);
}

// Every cut of a valid encoding either parses (then the same updates come) or
// is malformed (then the updates before the damage come, and the error).
TEST(EncodedGetResponseTest, DamagedBytesAreAnErrorAfterTheUpdatesBeforeThem) {
  google::protobuf::LogSilencer quiet;  // some cuts split a character
  const GetResponse response = sample();
  const std::string bytes = response.SerializeAsString();
  const Seen all = walkParsed(response);
  for (size_t length = 1; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    const std::string cut = bytes.substr(0, length);
    Walk walked = walk(inSlices(cut, 4));
    GetResponse parsed;
    // A cut right between two top-level fields leaves a shorter but valid response.
    if (parsed.ParseFromString(cut)) {
      ASSERT_FALSE(walked.err) << walked.err.message();
      expectSame(walked.seen, walkParsed(parsed));
      continue;
    }
    ASSERT_TRUE(walked.err);
    EXPECT_EQ(walked.err.code(), base::Code::kInternal);
    // rfind with position 0 tests for a prefix: it gives 0 if the message starts with the text and
    // npos otherwise.
    EXPECT_EQ(walked.err.message().rfind("malformed GetResponse: ", 0), 0u) << walked.err.message();
    // Updates come in the order of the encoding, so those before the cut are the first ones of the
    // whole response. The bound also keeps all.updates[i] in range.
    ASSERT_LE(walked.seen.updates.size(), all.updates.size());
    for (size_t i = 0; i < walked.seen.updates.size(); ++i) {
      EXPECT_TRUE(MessageDifferencer::Equals(walked.seen.updates[i], all.updates[i])) << i;
    }
  }
}

TEST(EncodedGetResponseTest, InvalidUtf8InAnUpdateIsMalformed) {
  google::protobuf::LogSilencer quiet;
  GetResponse response;
  Notification* notification = response.add_notification();
  *notification->add_update() = nameUpdate("eth0");
  *notification->add_update() = nameUpdate("eth\xff");
  Walk walked = walk(inSlices(response.SerializeAsString(), 1000));
  ASSERT_TRUE(walked.err);
  EXPECT_EQ(walked.err.message().rfind("malformed GetResponse: an update does not parse", 0), 0u)
      << walked.err.message();
  // eth0 was handed over before the second update failed to parse.
  EXPECT_EQ(walked.seen.updates.size(), 1u);
}

}  // namespace
}  // namespace gnmi

namespace gnmi {
namespace {

// The texts the probe reports for hostile answers, positions included.
TEST(EncodedGetResponseTest, MalformedTextsNameWhatAndWhere) {
  google::protobuf::LogSilencer quiet;
  GetResponse badName;
  Update* update = badName.add_notification()->add_update();
  update->mutable_path()->add_elem()->set_name("eth\xff");
  // A position counts the bytes read from the start of the answer. In 0a 05 22 the tag and length
  // take two bytes and claim five more where one is left, hence byte 2. In 0a 02 1a 00 00 a whole
  // notification of two bytes ends at byte 4 and the zero tag after it is read, hence byte 5.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"\xff\xff\xff\xff", "malformed GetResponse: a tag does not parse at byte 4"},
      {badName.SerializeAsString(), "malformed GetResponse: an update does not parse at byte 3"},
      {"\x0a\x05\x22", "malformed GetResponse: a notification overruns the message at byte 2"},
      {"\x0a\x02\x22\x05", "malformed GetResponse: a notification field does not parse at byte 4"},
      {std::string("\x0a\x02\x1a\x00\x00", 5), "malformed GetResponse: a tag does not parse at byte 5"},
      {"\x0c", "malformed GetResponse: a field does not parse at byte 1"},
  };
  for (const auto& c : cases) {
    // Slices of two bytes show that positions count through the whole answer and do not restart
    // with a slice.
    Walk walked = walk(inSlices(c.bytes, 2));
    EXPECT_EQ(walked.err.message(), c.text);
    EXPECT_EQ(walked.err.code(), base::Code::kInternal);
  }
}

}  // namespace
}  // namespace gnmi
