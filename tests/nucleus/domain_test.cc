/*
 * Checks the bookkeeping of a principal network domain: which devices and southbound interfaces it
 * holds after calls to add, remove and destroy. Domains are made with NewPND and driven through
 * the returned interface, then cast to pndImplementation where a test has to look at the stored
 * maps. Devices are keyed by UUID, so the tests turn on reusing, removing and missing such keys. A
 * counting transport shows whether any operation reaches out to a device.
 */
#include <gtest/gtest.h>

#include "nucleus/principalNetworkDomain.h"
#include "nucleus/southbound.h"

namespace nucleus {
namespace {

// Leaves the tree, interface and transport null, which suffices for tests that only add, look up
// and remove records.
Device deviceWith(const base::Uuid& uuid, std::string address) {
  return Device{.Device = nullptr, .SBI = nullptr, .Config = {.Uuid = uuid, .Address = std::move(address)},
                .Transport = nullptr};
}

// A transport that only counts the calls it gets.
class CountingTransport final : public Transport {
 public:
  int calls = 0;
  base::Result<std::any> Get(const base::Context&, const std::vector<std::string>&) override { return count(); }
  base::Error ProcessResponse(const std::any&, const std::any&, const std::shared_ptr<yang::ModelSchema>&) override {
    return count().error();
  }
  base::Result<std::any> Set(const base::Context&, const std::vector<std::string>&) override { return count(); }
  base::Error Subscribe(const base::Context&, const std::vector<std::string>&) override { return count().error(); }
  std::string Type() const override { return "counting"; }

 private:
  // Besides counting, this returns an error, so a domain operation that called the transport and
  // passed its result on would also fail the EXPECT_FALSE on that operation.
  base::Result<std::any> count() {
    ++calls;
    return base::Error::New("counted");
  }
};

TEST(DomainTest, DomainOperationsWithoutBehaviourContactNoDevice) {
  auto pnd = NewPND("openconfig", std::make_shared<AristaOC>());
  auto transport = std::make_shared<CountingTransport>();
  Device device = deviceWith(*base::Uuid::NewRandom(), "a:1");
  device.Transport = transport;
  // The transport is held by shared_ptr, so calls made through a device record the domain keeps
  // would still raise the counter read at the end.
  ASSERT_FALSE(pnd->AddDevice(device));
  EXPECT_FALSE(pnd->AddSbi());
  EXPECT_FALSE(pnd->RemoveSbi());
  EXPECT_FALSE(pnd->RemoveDevice(device.Config.Uuid));
  EXPECT_FALSE(pnd->Destroy());
  EXPECT_EQ(transport->calls, 0);
}

TEST(DomainTest, FreshDomainHoldsItsSbiUnderDefaultAndNoDevices) {
  auto sbi = std::make_shared<AristaOC>();
  auto pnd = NewPND("openconfig", sbi);
  // The accessors for name, interfaces and devices are reached through the concrete class, and the
  // cast gives null if NewPND returns another type.
  auto* impl = dynamic_cast<pndImplementation*>(pnd.get());
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->name(), "openconfig");
  ASSERT_EQ(impl->sbi().size(), 1u);
  EXPECT_EQ(impl->sbi().at("default"), sbi);
  EXPECT_TRUE(impl->devices().empty());

  // These three calls report success yet change nothing: the one interface is still there
  // afterwards and the device map is still empty.
  EXPECT_FALSE(pnd->Destroy());
  EXPECT_FALSE(pnd->AddSbi());
  EXPECT_FALSE(pnd->RemoveSbi());
  EXPECT_EQ(impl->sbi().size(), 1u);
  EXPECT_TRUE(impl->devices().empty());
}

TEST(DomainTest, SameUuidTwiceKeepsTheSecondRecord) {
  auto pnd = NewPND("openconfig", std::make_shared<AristaOC>());
  auto* impl = dynamic_cast<pndImplementation*>(pnd.get());
  base::Uuid uuid = *base::Uuid::NewRandom();
  EXPECT_FALSE(pnd->AddDevice(deviceWith(uuid, "first:1")));
  // Adding under a key already in use is no error and replaces the record: the size stays 1 and
  // the address goes from "first:1" to "second:2".
  EXPECT_FALSE(pnd->AddDevice(deviceWith(uuid, "second:2")));
  ASSERT_EQ(impl->devices().size(), 1u);
  EXPECT_EQ(impl->devices().at(uuid).Config.Address, "second:2");
}

TEST(DomainTest, RemovingTwiceOrUnknownIsNoError) {
  auto pnd = NewPND("openconfig", std::make_shared<AristaOC>());
  auto* impl = dynamic_cast<pndImplementation*>(pnd.get());
  base::Uuid kept = *base::Uuid::NewRandom(), removed = *base::Uuid::NewRandom();
  ASSERT_FALSE(pnd->AddDevice(deviceWith(kept, "a:1")));
  ASSERT_FALSE(pnd->AddDevice(deviceWith(removed, "b:2")));
  EXPECT_FALSE(pnd->RemoveDevice(removed));
  // The key is already gone here, and the next call uses one that was never added; both count as
  // success and leave the other device in place.
  EXPECT_FALSE(pnd->RemoveDevice(removed));
  EXPECT_FALSE(pnd->RemoveDevice(*base::Uuid::NewRandom()));
  ASSERT_EQ(impl->devices().size(), 1u);
  EXPECT_EQ(impl->devices().count(kept), 1u);
}

}  // namespace
}  // namespace nucleus
