#include <gtest/gtest.h>

#include "nucleus/principalNetworkDomain.h"
#include "nucleus/southbound.h"

namespace nucleus {
namespace {

Device deviceWith(const base::Uuid& uuid, std::string address) {
  return Device{.Device = nullptr, .SBI = nullptr, .Config = {.Uuid = uuid, .Address = std::move(address)},
                .Transport = nullptr};
}

TEST(DomainTest, FreshDomainHoldsItsSbiUnderDefaultAndNoDevices) {
  auto sbi = std::make_shared<AristaOC>();
  auto pnd = NewPND("openconfig", sbi);
  auto* impl = dynamic_cast<pndImplementation*>(pnd.get());
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->name(), "openconfig");
  ASSERT_EQ(impl->sbi().size(), 1u);
  EXPECT_EQ(impl->sbi().at("default"), sbi);
  EXPECT_TRUE(impl->devices().empty());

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
  EXPECT_FALSE(pnd->RemoveDevice(removed));
  EXPECT_FALSE(pnd->RemoveDevice(*base::Uuid::NewRandom()));
  ASSERT_EQ(impl->devices().size(), 1u);
  EXPECT_EQ(impl->devices().count(kept), 1u);
}

}  // namespace
}  // namespace nucleus
