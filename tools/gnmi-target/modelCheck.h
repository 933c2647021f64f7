#pragma once

#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmitarget {

// Checks data against the OpenConfig catalogue the probe's tools use, through
// the catalogue's data tree (platform/yang): names, types, ranges, patterns,
// enumerations, identities and list keys, each violation naming the data path
// and the reason. Nothing is stored: a check decodes into an empty tree in dry
// run. The catalogue is loaded once, at the first call; thread-safe.

// Loads the catalogue now, so the first check does not wait for it.
void LoadCatalogue();

// The verdict on each replace, then each update, of a Set, in request order:
// configuration only, so state nodes are refused ("state data, not
// configuration"). InvalidArgument with the violations, or no error.
std::vector<base::Error> CheckConfigUpdates(const gnmi::SetRequest& request);

// The module of the catalogue's top-level container name, of module when
// that is not ""; "" when the catalogue has none.
std::string_view CatalogueTopModule(std::string_view module, std::string_view name);

// A whole RFC 7951 document, state data included. InvalidArgument with the violations.
base::Error CheckDocument(std::string_view json);

}  // namespace gnmitarget
