/*
 * Ties the Arista interfaces model to the general southbound interface. SetNode hands out a free
 * function that unpacks the type-erased root and value, refusing other types, before the data-tree
 * library does the storing.
 */
#include "nucleus/southbound.h"

#include "generated/arista/yang.h"
#include "platform/log/auxiliary.h"

namespace nucleus {

namespace {

base::Error setNode(const yang::SchemaNode& schema, const std::any& root, const gnmi::Path& path,
                    const std::any& value, std::span<const yang::SetNodeOption> options) {
  // The pointer form of any_cast gives null on another type instead of throwing, so the one test
  // of device covers a wrong type, an empty pointer and another record.
  const auto* record = std::any_cast<std::shared_ptr<yang::GeneratedRecord>>(&root);
  auto* device = record != nullptr ? dynamic_cast<arista::Device*>(record->get()) : nullptr;
  if (device == nullptr) {
    return base::InvalidArgumentError("set node: the root is not a Device record of the interfaces model");
  }
  // The match is exact: a TypedValue pointer without const is refused.
  const auto* typed = std::any_cast<const gnmi::TypedValue*>(&value);
  if (typed == nullptr) {
    return base::InvalidArgumentError("set node: the value is not a gNMI TypedValue");
  }
  return yang::SetNode(schema, *device, path, *typed, options);
}

}  // namespace

std::string AristaOC::SbiIdentifier() const { return "arista"; }

std::shared_ptr<yang::ModelSchema> AristaOC::Schema() {
  auto schema = arista::Schema();
  if (!schema.ok()) logging::Auxiliary().Fatal(__FILE__, __LINE__, schema.error().message());
  return std::move(*schema);
}

SetNodeFunc AristaOC::SetNode() { return setNode; }

}  // namespace nucleus
