#pragma once

// A small model with a leaf of every built-in type and the list shapes the
// data tree must handle, written out as a schema document.

#include <string>
#include <string_view>

#include "platform/yang/dataDecode.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/dataTree.h"

namespace datafixture {

// The model over the document below, built once.
const yang::DataModel& Model();

// prefix "" and path from path text ("/types/u8", "/things/pair[a=x][b=1]/config").
gnmi::Path Path(std::string_view text);

// Decodes json at path text into tree (merge, RFC 7951 unless options say
// otherwise) and returns the violations' texts joined by "\n".
std::string Decode(yang::DataTree& tree, std::string_view path, std::string_view json,
                   const yang::DataDecodeOptions& options = {});

}  // namespace datafixture
