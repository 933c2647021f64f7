/*
 * Tests the descriptor bytes, getters, text form and reset of the API messages. The expected
 * descriptor comes from the set that protoc wrote, and forEachMessage repeats a check for each
 * type in the AllMessages tuple, whose order must therefore match the definition.
 */
#include "api/proto/messages.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include <google/protobuf/descriptor.pb.h>

#include "tests/api/inflate.h"

namespace cliapi {
namespace {

using AllMessages = std::tuple<proto::HelloRequest, proto::HelloReply, proto::ShutdownRequest, proto::ShutdownReply,
                               proto::TAPIRequest, proto::TAPIReply, proto::LogReply>;

// Calls visit(index, (T*)nullptr) for each message type in definition order.
template <typename Visit>
void forEachMessage(Visit visit) {
  // The fold over the comma operator runs left to right, so visits come in tuple order. The null
  // pointers carry only the type.
  [&]<size_t... I>(std::index_sequence<I...>) {
    (visit(static_cast<int>(I), static_cast<std::tuple_element_t<I, AllMessages>*>(nullptr)), ...);
  }(std::make_index_sequence<std::tuple_size_v<AllMessages>>());
}

// The definition as protoc itself serializes it. protoc adds JSON names to a
// descriptor set, which the compiled-in definition leaves to the runtime.
std::string protocDefinition() {
  std::ifstream in(CLI_DESCRIPTOR_SET, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  google::protobuf::FileDescriptorSet set;
  // A file that cannot be opened leaves bytes empty, which parses as a set of no files; the size
  // check turns that into the empty result the caller asserts on.
  if (!set.ParseFromString(bytes.str()) || set.file_size() != 1) return "";
  google::protobuf::FileDescriptorProto& file = *set.mutable_file(0);
  for (auto& message : *file.mutable_message_type()) {
    for (auto& field : *message.mutable_field()) field.clear_json_name();
  }
  return file.SerializeAsString();
}

TEST(Descriptor, InflatesToTheSerializedDefinition) {
  std::string want = protocDefinition();
  ASSERT_FALSE(want.empty()) << "cannot read " << CLI_DESCRIPTOR_SET;
  std::string_view gzip = Descriptor<proto::HelloRequest>(nullptr).gzip;
  EXPECT_EQ(testing::Gunzip(gzip), want);
  // A stored block leaves the data uncompressed and adds 5 bytes of its own; with the 10-byte
  // header and 8-byte trailer of gzip that makes 23.
  EXPECT_EQ(gzip.size(), want.size() + 23);  // one stored block
}

TEST(Descriptor, SameBytesForEveryMessageAndIndexByDefinitionOrder) {
  proto::HelloReply reply;
  DescriptorInfo first = Descriptor(&reply);
  forEachMessage([&]<typename T>(int index, T* null) {
    T message;
    // A null pointer and a live message must give the same answer, as only the type decides it.
    for (DescriptorInfo info : {Descriptor(null), Descriptor(&message)}) {
      SCOPED_TRACE(T::descriptor()->name());
      // Equal addresses show that the bytes are shared; equal contents alone would also pass for
      // copies.
      EXPECT_EQ(info.gzip.data(), first.gzip.data());
      EXPECT_EQ(info.gzip, first.gzip);
      EXPECT_EQ(info.indexPath, std::vector<int>{index});
    }
  });
  // Literal indices pin both ends of the order, 0 and 6 for seven messages, independently of the
  // tuple.
  EXPECT_EQ(Descriptor<proto::HelloRequest>(nullptr).indexPath, std::vector<int>{0});
  EXPECT_EQ(Descriptor<proto::LogReply>(nullptr).indexPath, std::vector<int>{6});
}

TEST(Getters, NullMessagesGiveEmptyTextAndNil) {
  const proto::HelloRequest* helloRequest = nullptr;
  const proto::HelloReply* helloReply = nullptr;
  const proto::ShutdownRequest* shutdownRequest = nullptr;
  const proto::ShutdownReply* shutdownReply = nullptr;
  const proto::TAPIRequest* tapiRequest = nullptr;
  const proto::TAPIReply* tapiReply = nullptr;
  const proto::LogReply* logReply = nullptr;
  for (std::string_view value : {GetName(helloRequest), GetMessage(helloReply), GetQuillonInfo(helloReply),
                                 GetName(shutdownRequest), GetMessage(shutdownReply), GetName(tapiRequest),
                                 GetMessage(tapiReply), GetLog(logReply)}) {
    EXPECT_EQ(value, "");
  }
  // String tells a null message from an empty one, which the getters above do not.
  forEachMessage([]<typename T>(int, T* null) { EXPECT_EQ(String(null), "<nil>"); });
}

TEST(Getters, ReturnFieldValuesAndStringIsOneLine) {
  proto::HelloReply reply;
  // The quotes and the newline must come back unchanged from the getter, while String has to
  // escape the newline to stay on one line.
  reply.set_message("hi \"there\"\n");
  reply.set_quilloninfo("v1");
  EXPECT_EQ(GetMessage(&reply), "hi \"there\"\n");
  EXPECT_EQ(GetQuillonInfo(&reply), "v1");
  std::string text = String(&reply);
  EXPECT_EQ(text.find('\n'), std::string::npos) << text;
  EXPECT_NE(text.find("quillonInfo: \"v1\""), std::string::npos) << text;

  proto::LogReply log;
  log.set_log("line");
  EXPECT_EQ(GetLog(&log), "line");
  // The whole text is compared, so a trailing space or line break would fail here.
  EXPECT_EQ(String(&log), "log: \"line\"");
}

TEST(Reset, EmptiesFieldsAndUnknownFields) {
  proto::HelloReply reply;
  // message = "a", quillonInfo = "b", and field 9 (unknown here) = "z".
  ASSERT_TRUE(reply.ParseFromString(std::string("\x0a\x01" "a" "\x12\x01" "b" "\x4a\x01" "z", 9)));
  // Three fields of tag, length and one character make 9 bytes. This shows that the parse kept the
  // unknown field, without which the checks after Reset would prove nothing about it.
  ASSERT_EQ(reply.ByteSizeLong(), 9u);
  Reset(&reply);
  EXPECT_EQ(GetMessage(&reply), "");
  EXPECT_EQ(GetQuillonInfo(&reply), "");
  // The size counts unknown fields as well, so zero means that field 9 is gone too.
  EXPECT_EQ(reply.ByteSizeLong(), 0u);
  EXPECT_EQ(reply.SerializeAsString(), "");
  EXPECT_EQ(reply.GetDescriptor(), proto::HelloReply::descriptor());

  proto::TAPIRequest request;
  request.set_name("edge");
  Reset(&request);
  EXPECT_EQ(GetName(&request), "");
  Reset<proto::TAPIRequest>(nullptr);  // must not crash
}

}  // namespace
}  // namespace cliapi
