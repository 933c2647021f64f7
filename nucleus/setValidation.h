#pragma once

#include <string>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"

namespace nucleus {

// One reason why a SetRequest does not fit the model.
struct SetViolation {
  std::string Path;    // where, as a data path with keys ("/interfaces/interface[name=eth0]/config/mtu")
  std::string Reason;  // what is wrong there
};

// ValidateSetRequest checks a SetRequest against the full OpenConfig catalogue
// before it is sent, so that a device never sees a change the model refuses.
// Every replace and update is decoded into a fresh empty tree at its full path
// (prefix, then its own), as configuration: state nodes are refused ("state
// data, not configuration"), and every value is checked against its type
// (ranges, lengths, patterns, enumeration names, identities of the leaf's
// base, union members), list keys and the key leaves that refer to them; a
// value whose JSON does not parse is reported as a JSON syntax error. Every
// delete must name a configuration node of the model. Paths whose origin is
// neither empty nor "openconfig" are outside the model. Returns every
// violation in request order (deletes, replaces, updates), not only the first;
// none when the request fits. Any thread may call it after start-up.
std::vector<SetViolation> ValidateSetRequest(const gnmi::SetRequest& request);

// TakeTextsAsStrings rewrites, in place, each JSON value of a replace or update
// that is not JSON at all and whose path names a leaf (or leaf-list) of type
// string, enumeration or identityref (directly, through a leafref or as a
// union member) into that text as a JSON value of the leaf: "uplink" for
// description=uplink, "iana-if-type:ethernetCsmacd" for type=ethernetCsmacd.
// A text the leaf's type refuses travels as string_val, so that validation
// names the type's reason. Values of other leaves stay as they are, so that
// validation reports them as JSON syntax errors. Any thread may call it after
// start-up.
void TakeTextsAsStrings(gnmi::SetRequest& request);

}  // namespace nucleus
