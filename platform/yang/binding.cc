#include "platform/yang/binding.h"

#include <execinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

namespace yang {
namespace {

[[noreturn]] void abortStartUp(const base::Error& error) {
  const std::string message = "schema error: " + error.message() + "\n";
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  void* frames[64];
  // Written straight to the descriptor: no allocation on the way out.
  ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
  std::_Exit(2);
}

}  // namespace

EnumRegistry BuildEnumRegistry(std::span<const EnumTypeRow> types, std::span<const EnumValueRow> values) {
  EnumRegistry registry;
  // Rows find their type's table by index, not by a name lookup per row; the
  // end hints make sorted input one step per insertion.
  std::vector<std::map<int64_t, EnumValueInfo>*> tables;
  tables.reserve(types.size());
  for (const EnumTypeRow& type : types) {
    tables.push_back(&registry.try_emplace(registry.end(), std::string(type.name))->second);
  }
  for (const EnumValueRow& row : values) {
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

}  // namespace yang
