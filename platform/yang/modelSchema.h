#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "platform/base/error.h"
#include "platform/yang/options.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// A binding's Unmarshal: fills destStruct from RFC 7951 JSON text.
using UnmarshalFunc = base::Error (*)(std::string_view data, GeneratedRecord& destStruct,
                                      std::span<const DecodeOption> opts);

// What a binding's Schema() returns: a new empty root record, a new schema
// tree, and the binding's Unmarshal. The caller owns both objects.
struct ModelSchema {
  std::shared_ptr<ValidatedRecord> Root;
  std::shared_ptr<yang::SchemaTree> SchemaTree;
  UnmarshalFunc Unmarshal = nullptr;
};

}  // namespace yang
