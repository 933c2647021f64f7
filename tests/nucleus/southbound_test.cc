/*
 * Tests AristaOC as the source of schemas and of the function that writes nodes into a device
 * tree. Each Schema call must give its own root and schema tree, and the SetNode function must
 * behave like the library call it wraps.
 */
#include <gtest/gtest.h>

#include "generated/arista/yang.h"
#include "nucleus/southbound.h"
#include "tests/support/pathOf.h"

namespace nucleus {
namespace {

TEST(AristaOCTest, NamesItselfAndHandsOutFreshSchemas) {
  AristaOC sbi;
  EXPECT_EQ(sbi.SbiIdentifier(), "arista");
  auto first = sbi.Schema();
  auto second = sbi.Schema();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->Root, second->Root);
  EXPECT_NE(first->SchemaTree, second->SchemaTree);
  EXPECT_NE(dynamic_cast<arista::Device*>(first->Root.get()), nullptr);
  EXPECT_NE(first->SchemaTree->Find("Device"), nullptr);
}

TEST(AristaOCTest, SetNodePassesTheLibraryErrorThroughAndOutlivesTheSbi) {
  SetNodeFunc setNode;
  // Both are declared outside the block so that they are used after the interface is destroyed.
  // The schema also owns the node that root refers to below, so it has to stay alive.
  std::shared_ptr<yang::ModelSchema> schema;
  {
    AristaOC sbi;
    setNode = sbi.SetNode();
    schema = sbi.Schema();
  }
  const yang::SchemaNode& root = *schema->SchemaTree->Find("Device");
  auto device = std::make_shared<arista::Device>();
  // The any holds a shared_ptr to the base record type, since any_cast matches the stored type
  // exactly.
  std::any tree = std::shared_ptr<yang::GeneratedRecord>(device);
  constexpr yang::SetNodeOption kOptions[] = {yang::SetNodeOption::CreateMissingNodes};

  const gnmi::Path path = testsupport::PathOf({{"no-such-node"}});
  gnmi::TypedValue value;
  value.set_string_val("x");
  base::Error viaSbi = setNode(root, tree, path, std::any(static_cast<const gnmi::TypedValue*>(&value)), kOptions);
  // The same call made directly on the library gives the message to compare with, so its wording
  // is not fixed here.
  base::Error direct = yang::SetNode(root, *device, path, &value, kOptions);
  ASSERT_TRUE(viaSbi);
  EXPECT_EQ(viaSbi.code(), base::Code::kNotFound);
  EXPECT_EQ(viaSbi.message(), direct.message());

  // An int in place of the tree must come back as an error, not as an exception from the cast.
  base::Error wrongRoot = setNode(root, std::any(42), path, std::any(static_cast<const gnmi::TypedValue*>(&value)),
                                  kOptions);
  ASSERT_TRUE(wrongRoot);
  EXPECT_NE(wrongRoot.message().find("not a Device record"), std::string::npos);
}

}  // namespace
}  // namespace nucleus
