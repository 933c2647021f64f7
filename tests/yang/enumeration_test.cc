/*
 * Checks how registered enum numbers turn into text and how keyed lists create members and report
 * their keys. The enum cases pass fixture::Registry() to yang::EnumText and then take the same
 * route through a String() overload. The list cases use the fixture's records, whose key sits both
 * in the list and in an optional field of the member, so they check that the two agree after
 * creation.
 */
#include "platform/yang/enumeration.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "platform/yang/listMember.h"
#include "tests/yang/fixture.h"

namespace {

// A number without an entry still yields text that names the enum type and the number, so the
// function needs no separate error result.
TEST(EnumText, NamesRegisteredValuesAndFlagsTheRest) {
  struct Case {
    int64_t value;
    std::string_view type;
    std::string text;
  };
  // OperStatus registers 2 and 3, so 1 falls just below its range, while the same 1 under
  // InterfaceType has a name. Lookup therefore depends on the type name as well as the number.
  const Case cases[] = {
      {2, "E_TestIf_OperStatus", "UP"},
      {3, "E_TestIf_OperStatus", "DOWN"},
      {1, "E_TestIf_OperStatus", "out-of-range E_TestIf_OperStatus enum value: 1"},
      {0, "E_TestIf_OperStatus", "out-of-range E_TestIf_OperStatus enum value: 0"},
      {-4, "E_TestIf_OperStatus", "out-of-range E_TestIf_OperStatus enum value: -4"},
      {1, "E_TestIf_InterfaceType", "ethernetCsmacd"},
      {1, "E_Unregistered", "out-of-range E_Unregistered enum value: 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(yang::EnumText(c.value, c.type, fixture::Registry()), c.text) << c.value;
  // What a generated String() answers, found by argument-dependent lookup.
  EXPECT_EQ(String(fixture::TestIf_OperStatus_UP), "UP");
  static_assert(yang::GeneratedEnum<fixture::E_TestIf_OperStatus>);
  // The enum's underlying type is int64_t, yet a plain int64_t must not pass for a generated enum.
  static_assert(!yang::GeneratedEnum<int64_t>);
}

TEST(ListMember, NewMemberSetsItsKeyAndRefusesDuplicates) {
  fixture::TestIf_Interfaces interfaces;
  auto added = yang::NewListMember(interfaces.Interface, std::string("eth0"),
                                   &fixture::TestIf_Interfaces_Interface::Name, "Interface");
  ASSERT_TRUE(added.ok());
  EXPECT_EQ((*added)->Name, "eth0");
  // Find must return the very pointer that NewListMember handed out, not a copy.
  EXPECT_EQ(interfaces.Interface.Find("eth0"), *added);

  // A refused duplicate must leave the first member in place, which the size and pointer checks
  // below confirm.
  auto again = yang::NewListMember(interfaces.Interface, std::string("eth0"),
                                   &fixture::TestIf_Interfaces_Interface::Name, "Interface");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().message(), "duplicate key eth0 for list Interface");
  EXPECT_EQ(interfaces.Interface.size(), 1u);
  EXPECT_EQ(interfaces.Interface.Find("eth0"), *added);

  fixture::TestIf_Interfaces_Interface_Subinterfaces subinterfaces;
  using Subinterface = fixture::TestIf_Interfaces_Interface_Subinterfaces_Subinterface;
  ASSERT_TRUE(yang::NewListMember(subinterfaces.Subinterface, 7u, &Subinterface::Index, "Subinterface").ok());
  EXPECT_EQ(yang::NewListMember(subinterfaces.Subinterface, 7u, &Subinterface::Index, "Subinterface").error().message(),
            "duplicate key 7 for list Subinterface");
}

TEST(ListMember, KeyMapHoldsACopyOfTheKey) {
  fixture::TestIf_Interfaces_Interface member;
  EXPECT_EQ(member.ListKeyMap().error().message(), "nil value for key Name");
  member.Name = "eth0";
  auto keys = member.ListKeyMap();
  ASSERT_TRUE(keys.ok());
  ASSERT_EQ(keys->size(), 1u);
  // Changing the member after the map was built shows that the map owns its key value.
  member.Name = "changed";
  EXPECT_EQ(std::any_cast<std::string>(keys->at("name")), "eth0");

  fixture::TestIf_Interfaces_Interface_Subinterfaces_Subinterface subinterface;
  EXPECT_EQ(subinterface.ListKeyMap().error().message(), "nil value for key Index");
  // Zero is a valid key; an unset optional is what counts as missing.
  subinterface.Index = 0;
  EXPECT_EQ(std::any_cast<uint32_t>(subinterface.ListKeyMap()->at("index")), 0u);
}

}  // namespace
