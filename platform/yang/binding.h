#pragma once

// For generated bindings: what every binding does at start-up. Its constant
// tables become its enumeration registry and EnumTypes, its embedded document
// its schema tree. The tables stay in the binding as constexpr arrays; these
// functions read them where they lie. The rest of the library does not include
// it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/yang/enumeration.h"
#include "platform/yang/modelSchema.h"
#include "platform/yang/options.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// One enumeration type of a binding: its name and its String().
struct EnumTypeRow {
  std::string_view name;
  std::string (*render)(int64_t value);
};

// The render of an EnumTypeRow for the generated enumeration E.
template <GeneratedEnum E>
std::string RenderEnum(int64_t value) {
  return String(static_cast<E>(value));
}

// One registry row: its type as an index into the binding's type table, the
// value, its YANG name and its defining module.
struct EnumValueRow {
  uint16_t type;
  int64_t value;
  std::string_view name;
  std::string_view module;
};

// One enumerated leaf: its data path and the types its value may take, as
// indexes into the type table; -1 ends the list early.
template <std::size_t Width>
struct EnumPathRow {
  std::string_view path;
  std::array<int16_t, Width> types;
};

// The registry of a binding: an entry for every type, even one without rows,
// holding the rows that name it. Fastest when types and each type's rows come
// sorted, as the generator writes them.
EnumRegistry BuildEnumRegistry(std::span<const EnumTypeRow> types, std::span<const EnumValueRow> values);

// EnumTypes of a binding: every path with its types in row order, each type
// pointing at registry, which must outlive the result.
template <std::size_t Width>
EnumTypes BuildEnumTypes(std::span<const EnumTypeRow> types, std::span<const EnumPathRow<Width>> paths,
                         const EnumRegistry& registry) {
  EnumTypes result;
  for (const EnumPathRow<Width>& row : paths) {
    std::vector<EnumType>& list = result.try_emplace(result.end(), std::string(row.path))->second;
    for (int16_t index : row.types) {
      if (index < 0) break;
      list.push_back({types[index].name, &registry, types[index].render});
    }
  }
  return result;
}

// LoadSchema, its failures prefixed "could not unzip the schema; " (code kept).
base::Result<std::shared_ptr<SchemaTree>> UnzipBindingSchema(std::string_view gzipBytes);

// The start-up tree of a binding: UnzipBindingSchema's tree. On failure it
// does not return: it writes "schema error: ", the error and a call trace to
// standard error and ends the process with status 2.
std::shared_ptr<SchemaTree> StartUpSchema(std::string_view gzipBytes);

// A binding's Validate and Unmarshal against its start-up tree: both fail with
// "could not find schema for type <name>" while tree is null (before Init).
base::Error ValidateBound(const SchemaTree* tree, const GeneratedRecord& record,
                          std::span<const ValidateOption> opts);
base::Error UnmarshalBound(const SchemaTree* tree, std::string_view data, GeneratedRecord& destStruct,
                           std::span<const DecodeOption> opts);

// The base of every record of a binding: the two operations that are the same
// for each of its records, read from the binding's SchemaTree() and EnumTypes().
template <const SchemaTree* (*Tree)(), const EnumTypes& (*Types)()>
class BoundRecord : public ValidatedRecord {
 public:
  base::Error Validate(std::span<const ValidateOption> opts) const override {
    return ValidateBound(Tree(), *this, opts);
  }
  const EnumTypes& EnumTypeMap() const override { return Types(); }
};

// The width of an EnumPathRow type.
template <class Row>
struct PathRowWidth;
template <std::size_t Width>
struct PathRowWidth<EnumPathRow<Width>> {
  static constexpr std::size_t value = Width;
};

// The package operations of a binding, over the tables its yang.cc writes:
// TypeRows (EnumTypeRow), ValueRows (EnumValueRow), PathRows (EnumPathRow)
// and SchemaBytes, the embedded gzip document. The binding's functions call
// these.
template <const auto& TypeRows, const auto& ValueRows, const auto& PathRows, std::string_view (*SchemaBytes)()>
class BindingPackage {
 public:
  // The package data live until the process ends and are never destroyed:
  // taking the registries' thousands of nodes and the tree apart at exit cost
  // a whole run a tenth of its instructions.
  static const EnumRegistry& Registry() {
    static const EnumRegistry& registry = *new EnumRegistry(BuildEnumRegistry(TypeRows, ValueRows));
    return registry;
  }
  static const EnumTypes& Types() {
    static const EnumTypes& types = *new EnumTypes(
        BuildEnumTypes<PathRowWidth<std::remove_cvref_t<decltype(PathRows[0])>>::value>(TypeRows, PathRows, Registry()));
    return types;
  }
  static const SchemaTree* Tree() { return startupTree_ == nullptr ? nullptr : startupTree_->get(); }
  static base::Result<std::shared_ptr<SchemaTree>> Unzip() { return UnzipBindingSchema(SchemaBytes()); }
  // Builds the registries, then the start-up tree from gzipDocument.
  static void InitFrom(std::string_view gzipDocument) {
    Registry();
    Types();
    std::shared_ptr<SchemaTree> tree = StartUpSchema(gzipDocument);
    if (startupTree_ == nullptr) {
      startupTree_ = new std::shared_ptr<SchemaTree>(std::move(tree));
    } else {
      *startupTree_ = std::move(tree);
    }
  }
  // A new Root, a new tree and unmarshal; or "cannot unzip schema, <Unzip's error>".
  template <class Root>
  static base::Result<std::shared_ptr<ModelSchema>> Schema(UnmarshalFunc unmarshal) {
    base::Result<std::shared_ptr<SchemaTree>> tree = Unzip();
    if (!tree.ok()) {
      return base::Error::New("cannot unzip schema, " + tree.error().message(), tree.error().code());
    }
    auto schema = std::make_shared<ModelSchema>();
    schema->Root = std::make_shared<Root>();
    schema->SchemaTree = std::move(tree).value();
    schema->Unmarshal = unmarshal;
    return schema;
  }
  static base::Error Unmarshal(std::string_view data, GeneratedRecord& destStruct,
                               std::span<const DecodeOption> opts) {
    return UnmarshalBound(Tree(), data, destStruct, opts);
  }

 private:
  // Written once by InitFrom, read freely afterwards.
  static inline std::shared_ptr<SchemaTree>* startupTree_ = nullptr;
};

}  // namespace yang
