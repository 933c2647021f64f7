/*
 * Checks the descriptors that RegisterCliApi leaves in protobuf's generated pool against
 * expectations written out by hand. Each test gets the file through registeredFile(), so
 * registration has run before any lookup, even when a test runs alone or in another order. The
 * tests then compare the header and options, the messages with their fields, and the service with
 * its methods, by position as well as by name. The pool is shared by the whole process, so what
 * one test registers is still there for the next.
 */
#include "api/proto/registration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

namespace cliapi {
namespace {

using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// Registers on each call, so no test depends on another having run first. FindFileByName returns
// null for a name the pool does not hold, which is why callers assert on the result before using
// it. The pool owns the descriptor, so it is not freed here.
const FileDescriptor* registeredFile() {
  RegisterCliApi();
  return DescriptorPool::generated_pool()->FindFileByName("quillonCLI.proto");
}

TEST(RegisterCliApi, FileHeaderAndOptions) {
  const FileDescriptor* file = registeredFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->package(), "proto");
  EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO3);
  // Fatal on a mismatch, because dependency(0) must not be asked for when the list is empty.
  ASSERT_EQ(file->dependency_count(), 1);
  EXPECT_EQ(file->dependency(0)->name(), "google/protobuf/empty.proto");
  EXPECT_EQ(file->enum_type_count(), 0);
  EXPECT_EQ(file->extension_count(), 0);
  EXPECT_EQ(file->message_type_count(), 7);
  EXPECT_EQ(file->service_count(), 1);

  const google::protobuf::FileOptions& options = file->options();
  // Only the end of the package is compared, so its leading part may change without touching this
  // test; a failure prints the whole value.
  EXPECT_TRUE(options.java_package().ends_with(".cliInterface")) << options.java_package();
  EXPECT_EQ(options.java_outer_classname(), "cliInterface");
  EXPECT_TRUE(options.java_multiple_files());
  EXPECT_FALSE(options.go_package().empty());
  std::vector<const FieldDescriptor*> set;
  // ListFields returns just the options that are set, ordered by field number. Comparing the whole
  // list therefore also fails when an option is set that is not expected here.
  options.GetReflection()->ListFields(options, &set);
  std::vector<int> numbers;
  for (const FieldDescriptor* field : set) numbers.push_back(field->number());
  EXPECT_EQ(numbers, (std::vector<int>{1, 8, 10, 11}));  // java_package, outer class, multiple files, go_package
}

TEST(RegisterCliApi, MessagesInOrderWithTheirStringFields) {
  struct Field {
    std::string name;
    int number;
  };
  struct Message {
    std::string name;
    std::vector<Field> fields;
  };
  // Rows stand in declaration order, since the loop pairs row i with message_type(i). Inserting a
  // message in the middle means inserting a row at the same place.
  const Message kMessages[] = {
      {"HelloRequest", {{"name", 1}}},    {"HelloReply", {{"message", 1}, {"quillonInfo", 2}}},
      {"ShutdownRequest", {{"name", 1}}}, {"ShutdownReply", {{"message", 1}}},
      {"TAPIRequest", {{"name", 1}}},     {"TAPIReply", {{"message", 1}}},
      {"LogReply", {{"log", 1}}},
  };
  const FileDescriptor* file = registeredFile();
  ASSERT_NE(file, nullptr);
  // Has to hold before the loop, which uses one index for both the file's messages and the table.
  ASSERT_EQ(file->message_type_count(), static_cast<int>(std::size(kMessages)));
  for (int i = 0; i < file->message_type_count(); ++i) {
    const Message& want = kMessages[i];
    SCOPED_TRACE(want.name);
    const google::protobuf::Descriptor* message = file->message_type(i);
    EXPECT_EQ(message->name(), want.name);
    // Compares pointers: the lookup by full name, such as "proto.LogReply", must give the very
    // descriptor found by index.
    EXPECT_EQ(DescriptorPool::generated_pool()->FindMessageTypeByName("proto." + want.name), message);
    // Counts are never negative, so a sum of zero means that each is zero. A proto3 field marked
    // optional would show up here too, as it adds a synthetic oneof.
    EXPECT_EQ(message->nested_type_count() + message->enum_type_count() + message->oneof_decl_count(), 0);
    ASSERT_EQ(message->field_count(), static_cast<int>(want.fields.size()));
    for (int f = 0; f < message->field_count(); ++f) {
      const FieldDescriptor* field = message->field(f);
      EXPECT_EQ(field->name(), want.fields[f].name);
      EXPECT_EQ(field->number(), want.fields[f].number);
      EXPECT_EQ(field->type(), FieldDescriptor::TYPE_STRING);
      // Proto3 gives a plain singular field this label as well, so the label alone does not tell
      // it from one declared optional. The presence check below does: without presence, an unset
      // string and an empty one look the same.
      EXPECT_EQ(field->label(), FieldDescriptor::LABEL_OPTIONAL);
      EXPECT_FALSE(field->has_presence());
      // The default JSON name drops underscores and capitalises what follows them, so names
      // without underscores, such as quillonInfo, stay as they are.
      EXPECT_EQ(field->json_name(), field->name());
    }
  }
}

TEST(RegisterCliApi, ServiceMethodsInOrder) {
  struct Method {
    std::string name;
    std::string input;
    std::string output;
    bool serverStreaming;
  };
  // Paired with the service's methods by index. The three TAPIGet rows share their request and
  // reply types, so only the name tells them apart.
  const Method kMethods[] = {
      {"SayHello", "proto.HelloRequest", "proto.HelloReply", false},
      {"Shutdown", "proto.ShutdownRequest", "proto.ShutdownReply", false},
      {"CreateLogStream", "google.protobuf.Empty", "proto.LogReply", true},
      {"TAPIGetEdge", "proto.TAPIRequest", "proto.TAPIReply", false},
      {"TAPIGetEdgeNode", "proto.TAPIRequest", "proto.TAPIReply", false},
      {"TAPIGetLink", "proto.TAPIRequest", "proto.TAPIReply", false},
  };
  const FileDescriptor* file = registeredFile();
  ASSERT_NE(file, nullptr);
  const google::protobuf::ServiceDescriptor* service =
      DescriptorPool::generated_pool()->FindServiceByName("proto.GrpcCli");
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->file(), file);
  ASSERT_EQ(service->method_count(), static_cast<int>(std::size(kMethods)));
  for (int i = 0; i < service->method_count(); ++i) {
    const Method& want = kMethods[i];
    const google::protobuf::MethodDescriptor* method = service->method(i);
    SCOPED_TRACE(want.name);
    EXPECT_EQ(method->name(), want.name);
    EXPECT_EQ(method->input_type()->full_name(), want.input);
    EXPECT_EQ(method->output_type()->full_name(), want.output);
    // No row streams from the client, so this is a constant and not a column of the table.
    EXPECT_FALSE(method->client_streaming());
    EXPECT_EQ(method->server_streaming(), want.serverStreaming);
  }
  // Input types resolve to the registered messages themselves, not copies.
  EXPECT_EQ(service->method(2)->input_type(),
            DescriptorPool::generated_pool()->FindMessageTypeByName("google.protobuf.Empty"));
  EXPECT_EQ(service->method(0)->input_type(), file->message_type(0));
}

TEST(RegisterCliApi, SecondCallKeepsTheSameFile) {
  const FileDescriptor* first = registeredFile();
  const FileDescriptor* second = registeredFile();
  // Two failed lookups would both be null and compare equal, so the pointer is checked first.
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace cliapi
