#pragma once

#include <memory>
#include <vector>

#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"
#include "tools/gnmi-target/changes.h"
#include "tools/gnmi-target/encodings.h"

namespace gnmitarget {

// A SetRequest as gNMI 0.7.0 describes it, checked against the catalogue
// before it goes near the tree: its deletes, then its replaces, then its
// updates. Every decision that can refuse an operation is made here, from
// the request and the catalogue alone (a value fits the model whatever the
// tree holds), so applying it cannot fail halfway: a Set changes the tree
// entirely or not at all.
//
// - Paths name one node: no "*", list elements keyed with all their keys (a
//   list without keys names the whole list), below the top level: one of
//   the catalogue's top-level containers.
// - Delete removes the node; a missing one is no error; key leaves stay.
// - Replace makes the node exactly the value: what the node holds and the
//   value does not is removed, node by node, then the value is merged in.
//   Update merges the value into the node. Missing nodes on the way are
//   created, list entries with their keys.
// - Values: json_ietf_val, json_val or a scalar TypedValue (strings,
//   integers, booleans, finite floats, decimals, leaf-lists), each only when
//   its encoding is served (JSON_IETF, JSON, PROTO). Each must fit the
//   catalogue as configuration: state nodes are refused ("state data, not
//   configuration").
class CheckedSet {
 public:
  // The first operation that is refused gives the error, its text beginning
  // with the operation and its path: InvalidArgument for a malformed path or
  // a value outside the model (each violation's data path and reason),
  // NotFound for a path outside the catalogue's top-level containers,
  // Unimplemented for an encoding not served.
  static base::Result<CheckedSet> Check(const gnmi::SetRequest& request, const Encodings& encodings);

  // Applies the operations to tree, noting where in written, and answers
  // with one UpdateResult per operation, the request's prefix and a
  // timestamp. The tree takes what Check accepted, so this never fails; were
  // the tree to refuse a value after all, Internal names it (the tree then
  // holds the operations before it).
  base::Result<gnmi::SetResponse> Apply(yang::DataTree& tree, Written& written) const;

 private:
  struct Operation {
    gnmi::UpdateResult::Operation op;
    const gnmi::Path* requested;  // as the request names it
    gnmi::Path path;  // prefix joined, no origin, the origin's module on the top element
    const gnmi::TypedValue* value = nullptr;  // replace and update
    std::unique_ptr<yang::DataTree> replacement;  // replace: the value alone, decoded
  };

  explicit CheckedSet(const gnmi::SetRequest& request) : request_(&request) {}
  static base::Error refused(const Operation& operation, const base::Error& err);

  const gnmi::SetRequest* request_;
  std::vector<Operation> operations_;
};

}  // namespace gnmitarget
