/*
 * Turns a binding's constant tables and compressed schema into the objects used at run time.
 * Enumeration rows become a map of values per type, while the schema bytes go through LoadSchema,
 * whose failure is either returned with a prefix or, at start-up, ends the process. Validation and
 * decoding take the resulting tree as a pointer and report a null one as an error before
 * forwarding.
 */
#include "platform/yang/binding.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/log/callTrace.h"
#include "platform/log/standardError.h"
#include "platform/yang/decode.h"
#include "platform/yang/recordType.h"
#include "platform/yang/validate.h"

namespace yang {
namespace {

[[noreturn]] void abortStartUp(const base::Error& error) {
  // Puts text already buffered in stderr ahead of the records below, which bypass stdio.
  std::fflush(stderr);
  logging::WriteStderr("schema error: " + error.message() + "\n");
  logging::WriteStderr(logging::CallTrace());
  std::_Exit(2);
}

base::Error noSchemaFor(const GeneratedRecord& record) {
  return base::UnknownError("could not find schema for type " + std::string(record.recordType().name()));
}

}  // namespace

EnumRegistry BuildEnumRegistry(std::span<const EnumTypeRow> types, std::span<const EnumValueRow> values) {
  EnumRegistry registry;
  // Rows find their type's table by index, not by a name lookup per row; the
  // end hints make sorted input one step per insertion.
  std::vector<std::map<int64_t, EnumValueInfo>*> tables;
  tables.reserve(types.size());
  for (const EnumTypeRow& type : types) {
    // These pointers must survive later insertions, so EnumRegistry needs stable element
    // addresses. A repeated type name yields the existing table, which both indexes then share.
    tables.push_back(&registry.try_emplace(registry.end(), std::string(type.name))->second);
  }
  for (const EnumValueRow& row : values) {
    // Each row.type must be below types.size(). If a type lists the same value twice, the first
    // row's name and module stay.
    std::map<int64_t, EnumValueInfo>& table = *tables[row.type];
    table.try_emplace(table.end(), row.value, EnumValueInfo{std::string(row.name), std::string(row.module)});
  }
  return registry;
}

base::Result<std::shared_ptr<SchemaTree>> UnzipBindingSchema(std::string_view gzipBytes) {
  base::Result<std::shared_ptr<SchemaTree>> tree = LoadSchema(gzipBytes);
  if (!tree.ok()) {
    return base::Error::New("could not unzip the schema; " + tree.error().message(), tree.error().code());
  }
  return tree;
}

std::shared_ptr<SchemaTree> StartUpSchema(std::string_view gzipBytes) {
  base::Result<std::shared_ptr<SchemaTree>> tree = UnzipBindingSchema(gzipBytes);
  if (!tree.ok()) abortStartUp(tree.error());
  return std::move(tree).value();
}

base::Error ValidateBound(const SchemaTree* tree, const GeneratedRecord& record,
                          std::span<const ValidateOption> opts) {
  if (tree == nullptr) return noSchemaFor(record);
  return ValidateRecord(*tree, record, opts);
}

base::Error UnmarshalBound(const SchemaTree* tree, std::string_view data, GeneratedRecord& destStruct,
                           std::span<const DecodeOption> opts) {
  if (tree == nullptr) return noSchemaFor(destStruct);
  return Unmarshal(*tree, data, destStruct, opts);
}

}  // namespace yang
