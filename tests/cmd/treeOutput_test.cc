#include "cmd/gnmi/treeOutput.h"

#include <gtest/gtest.h>

#include "generated/openconfig/yang.h"

namespace probe {
namespace {

gnmi::EncodedGetResponse encoded(const gnmi::GetResponse& response) {
  const std::string bytes = response.SerializeAsString();
  grpc::Slice slice(bytes);
  return gnmi::EncodedGetResponse(grpc::ByteBuffer(&slice, 1));
}

gnmi::PathElem* elem(gnmi::Path& path, const std::string& name) {
  gnmi::PathElem* out = path.add_elem();
  out->set_name(name);
  return out;
}

class TreeOutputTest : public ::testing::Test {
 protected:
  // Once per process: the catalogue model refers to the schema tree loaded first.
  static void SetUpTestSuite() {
    if (openconfig::SchemaTree() == nullptr) openconfig::Init();
  }
};

// What a device sends that fits is stored, whatever its value kind; what does
// not is named once, by its path in path text (a path that also carries the
// old element texts included), and the summary says what was lost.
TEST_F(TreeOutputTest, RefusedUpdatesAreNamedOnceAndSummarised) {
  gnmi::GetResponse response;
  gnmi::Notification& notification = *response.add_notification();
  gnmi::Path& prefix = *notification.mutable_prefix();
  elem(prefix, "interfaces");
  (*elem(prefix, "interface")->mutable_key())["name"] = "e1";

  gnmi::Update& mtu = *notification.add_update();
  elem(*mtu.mutable_path(), "config");
  elem(*mtu.mutable_path(), "mtu");
  mtu.mutable_val()->set_uint_val(9000);

  gnmi::Update& type = *notification.add_update();
  elem(*type.mutable_path(), "config");
  elem(*type.mutable_path(), "type");
  type.mutable_val()->set_json_ietf_val(R"("iana-if-type:ethernetCsmacd")");

  // Devices still send the old element texts beside the elems.
  gnmi::Update& bogus = *notification.add_update();
  for (const char* name : {"config", "bogus"}) {
    elem(*bogus.mutable_path(), name);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    bogus.mutable_path()->add_element(name);
#pragma GCC diagnostic pop
  }
  bogus.mutable_val()->set_string_val("x");

  gnmi::Update& valueless = *notification.add_update();
  elem(*valueless.mutable_path(), "config");
  elem(*valueless.mutable_path(), "description");

  const AnswerTree tree = DecodeAnswerTree(encoded(response));
  EXPECT_FALSE(tree.complete);
  ASSERT_EQ(tree.errors.size(), 3u) << ::testing::PrintToString(tree.errors);
  EXPECT_EQ(tree.errors[0], "/interfaces/interface[name=e1]/config/bogus: no such node in the model");
  EXPECT_EQ(tree.errors[1], "/interfaces/interface[name=e1]/config/description: the device sent no value");
  EXPECT_EQ(tree.errors[2],
            "2 of 4 updates decoded, 2 refused: no such node in the model; the device sent no value; the tree "
            "printed is partial");
  EXPECT_NE(tree.json.find("\"mtu\": 9000"), std::string::npos) << tree.json;
  EXPECT_NE(tree.json.find("\"type\": \"iana-if-type:ethernetCsmacd\""), std::string::npos) << tree.json;
}

TEST_F(TreeOutputTest, AWholeAnswerIsCompleteAndAnEmptyOneAnEmptyTree) {
  gnmi::GetResponse response;
  gnmi::Update& hostname = *response.add_notification()->add_update();
  for (const char* name : {"system", "config", "hostname"}) elem(*hostname.mutable_path(), name);
  hostname.mutable_val()->set_json_ietf_val(R"("leaf1")");
  const AnswerTree tree = DecodeAnswerTree(encoded(response));
  EXPECT_TRUE(tree.complete);
  EXPECT_TRUE(tree.errors.empty()) << ::testing::PrintToString(tree.errors);
  EXPECT_EQ(tree.json, "{\n  \"openconfig-system:system\": {\n    \"config\": {\n      \"hostname\": \"leaf1\"\n    }\n  }\n}");

  const AnswerTree empty = DecodeAnswerTree(encoded(gnmi::GetResponse()));
  EXPECT_TRUE(empty.complete);
  EXPECT_EQ(empty.json, "{}");
}

}  // namespace
}  // namespace probe
