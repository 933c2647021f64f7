#pragma once

#include <span>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/schemaNode.h"

namespace telemetry {

// The schema node a data path names below root (list keys and module names
// play no part; choices and cases, which data paths leave out, are looked
// through), or nullptr when the schema has no such node.
const yang::SchemaNode* FindSchemaNode(const yang::SchemaNode& root, std::span<const gnmi::PathElem* const> path);

// A leaf whose value only ever grows: its type is a counter of RFC 6991
// (counter32, counter64) or of OpenConfig's own types, or a typedef derived
// from one. The schema document names a leaf's type by its outermost typedef,
// so the derived ones of the catalogue (zero-based-counter32/64) are listed.
bool IsCounter(const yang::SchemaNode& leaf);

}  // namespace telemetry
