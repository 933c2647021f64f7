#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/yang/options.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaNode.h"
#include "platform/yang/schemaTree.h"

namespace yang {

// ErrorList collects every violation that validation finds. It converts to one
// base::Error whose message joins the violations' messages with ", " (empty
// when there are none).
class ErrorList {
 public:
  void Add(base::Error error) { errors_.push_back(std::move(error)); }
  bool empty() const { return errors_.empty(); }
  explicit operator bool() const { return !errors_.empty(); }
  const std::vector<base::Error>& errors() const { return errors_; }
  base::Error AsError() const;
  operator base::Error() const { return AsError(); }  // NOLINT(google-explicit-constructor)

 private:
  std::vector<base::Error> errors_;
};

// Validate checks record, a record of node's type, and everything below it
// against the schema: integer leaves against their "Range", strings against
// "Length" (in characters) and "POSIXPattern" (RE2, matched as written) or,
// lacking that, "Pattern" (matched whole); union leaves against any member;
// leafrefs against their target leaf's type; enumeration values against the
// registry rows of their EnumTypes entry (from record's EnumTypeMap()); list
// sizes against "ListAttr"; list members whose key field is unset or differs
// from their map key. Each violation's message begins with the leaf's data path.
ErrorList Validate(const SchemaNode& node, const GeneratedRecord& record, std::span<const ValidateOption> opts);

// What a generated Validate(opts) does once its package has a tree: finds
// record's type in tree ("could not find schema for type <name>") and
// validates against that node.
base::Error ValidateRecord(const SchemaTree& tree, const GeneratedRecord& record,
                           std::span<const ValidateOption> opts);

}  // namespace yang
