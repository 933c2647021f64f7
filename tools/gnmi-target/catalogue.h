#pragma once

#include <memory>
#include <string_view>

#include "platform/base/result.h"
#include "platform/yang/dataModel.h"
#include "platform/yang/dataTree.h"

namespace gnmitarget {

// The OpenConfig catalogue the probe's tools use, as the model of every
// device's data tree (platform/yang). Loaded once, at the first call, and
// shared by every device of the process; thread-safe.
const yang::DataModel& Catalogue();

// The module of the catalogue's top-level container name, of module when
// that is not ""; "" when the catalogue has none.
std::string_view CatalogueTopModule(std::string_view module, std::string_view name);

// A data tree holding an RFC 7951 document, state data included: every
// member must fit the catalogue. InvalidArgument with the violations (each
// one's data path and reason) when the document does not fit.
base::Result<std::unique_ptr<yang::DataTree>> LoadDocument(std::string_view json);

}  // namespace gnmitarget
