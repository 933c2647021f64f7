#pragma once

#include "platform/yang/dataTree.h"
#include "platform/yang/violation.h"

namespace yang {

struct DataValidateOptions {
  // Configuration data: `config false` nodes are violations ("state data, not
  // configuration").
  bool configOnly = false;
  // The tree is the whole configuration: also mandatory leaves ("the
  // mandatory leaf is missing") and min-elements of every present entry and
  // top-level container, those below its absent containers included (a
  // container without presence exists only through its children, so an
  // entry without config lacks config's mandatory leaves; absent state
  // containers excepted), max-elements of lists and leaf-lists, and leafref
  // targets everywhere (not only where the tree holds the target's subtree).
  bool complete = false;
};

// ValidateTree checks what a tree's values cannot check one by one (their types
// were checked when they were stored): each list entry's key leaves against
// the leaves they refer to (a key leaf that is a leafref, such as an
// interface's name referring to config/name, must equal its target when that
// is present); leafref values against their targets: the referred leaf must
// hold the value somewhere in the tree ("no <path> holds <value>"), checked
// when the tree holds any data of the target's top container, and always with
// complete; plus configOnly and complete as stated. Collects every violation,
// in tree order. Reads the tree only.
Violations ValidateTree(const DataTree& tree, const DataValidateOptions& options = {});

}  // namespace yang
