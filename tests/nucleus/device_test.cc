/*
 * Exercises Device::Add with a fake southbound interface and a fake transport in place of real
 * ones. A call to Add asks the interface for a schema and hands the response, the device's tree
 * and that schema to the transport, whose error becomes the result. The fakes count these calls,
 * and the transport also writes into the tree it is given. That write lets the second test tell
 * which parts of a copied Device are shared.
 */
#include <gtest/gtest.h>

#include "generated/arista/yang.h"
#include "nucleus/contracts.h"

namespace nucleus {
namespace {

// Counts Schema() calls; everything else is unused by Add.
class CountingSbi final : public SouthboundInterface {
 public:
  std::string SbiIdentifier() const override { return "counting"; }
  std::shared_ptr<yang::ModelSchema> Schema() override {
    ++schemaCalls;
    return std::make_shared<yang::ModelSchema>();
  }
  SetNodeFunc SetNode() override { return nullptr; }
  int schemaCalls = 0;
};

// Records what ProcessResponse saw and answers with a preset error; stores a
// marker into the tree so copies can be compared.
class RecordingTransport final : public Transport {
 public:
  base::Result<std::any> Get(const base::Context&, const std::vector<std::string>&) override { return std::any(); }
  base::Error ProcessResponse(const std::any& response, const std::any& root,
                              const std::shared_ptr<yang::ModelSchema>& schema) override {
    ++calls;
    lastSchema = schema;
    lastResponse = response;
    // This form of any_cast throws on a mismatch and matches the exact type, so root has to hold a
    // shared_ptr to the GeneratedRecord base; a shared_ptr<arista::Device> inside the any would
    // not match.
    auto tree = std::any_cast<std::shared_ptr<yang::GeneratedRecord>>(root);
    auto* device = dynamic_cast<arista::Device*>(tree.get());
    // The pointer form of any_cast yields null instead of throwing, so an empty response or one
    // that is not an int leaves the tree untouched.
    if (device != nullptr && std::any_cast<int>(&response) != nullptr) {
      if (!device->Interfaces) device->Interfaces = std::make_unique<arista::OpenconfigInterfaces_Interfaces>();
      (void)device->Interfaces->NewInterface("eth" + std::to_string(std::any_cast<int>(response)));
    }
    return answer;
  }
  base::Result<std::any> Set(const base::Context&, const std::vector<std::string>&) override { return std::any(); }
  base::Error Subscribe(const base::Context&, const std::vector<std::string>&) override { return {}; }
  std::string Type() const override { return "recording"; }

  int calls = 0;
  std::any lastResponse;
  std::shared_ptr<yang::ModelSchema> lastSchema;
  base::Error answer;
};

TEST(DeviceTest, AddAsksTheSbiOnEveryCallAndReturnsTheTransportErrorUnchanged) {
  auto sbi = std::make_shared<CountingSbi>();
  auto transport = std::make_shared<RecordingTransport>();
  Device device{.Device = std::make_shared<arista::Device>(), .SBI = sbi, .Config = {}, .Transport = transport};

  EXPECT_FALSE(device.Add(std::any()));  // an empty response
  EXPECT_FALSE(device.Add(std::any()));
  EXPECT_EQ(sbi->schemaCalls, 2);
  EXPECT_EQ(transport->calls, 2);

  // The error is preset only after two clean calls, so the third shows both that it is passed on
  // and that the schema is requested again, making three.
  transport->answer = base::UnknownError("decoding failed");
  base::Error err = device.Add(std::any());
  EXPECT_EQ(err, transport->answer);  // the same error object
  EXPECT_EQ(sbi->schemaCalls, 3);
}

TEST(DeviceTest, CopiesShareTheTreeButNotTheConfig) {
  auto transport = std::make_shared<RecordingTransport>();
  auto tree = std::make_shared<arista::Device>();
  Device original{.Device = tree, .SBI = std::make_shared<CountingSbi>(), .Config = {.Address = "a:1"},
                  .Transport = transport};
  // The copy duplicates the shared_ptr members, not what they point to, while Config is a plain
  // value that is duplicated in full.
  Device copy = original;
  copy.Config.Address = "b:2";

  // The int 7 makes the transport add "eth7" through the copy; the checks below look for it
  // through the original.
  ASSERT_FALSE(copy.Add(std::any(7)));
  EXPECT_EQ(original.Config.Address, "a:1");
  auto* seen = dynamic_cast<arista::Device*>(original.Device.get());
  ASSERT_NE(seen, nullptr);
  ASSERT_NE(seen->Interfaces, nullptr);
  EXPECT_TRUE(seen->Interfaces->Interface.Contains("eth7"));
  EXPECT_EQ(original.Device, copy.Device);
  EXPECT_EQ(original.SBI, copy.SBI);
  EXPECT_EQ(original.Transport, copy.Transport);
}

}  // namespace
}  // namespace nucleus
