#pragma once

#include <span>

#include "platform/base/error.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/options.h"
#include "platform/yang/record.h"
#include "platform/yang/schemaNode.h"

namespace yang {

// SetNode stores value at path below root, whose schema node is rootSchema
// (the "Device" entry of a ModelSchema's SchemaTree for a binding's root).
//
// The path is walked by its elem list (the older element texts are ignored);
// a name may carry a "module:" prefix, which must then name the field's
// module. A list element needs exactly the list's key, parsed to the key's type
// (texts as they are, integers in decimal and range-checked); other elements
// take no keys. CreateMissingNodes creates absent containers and list members
// on the way, a new member's key field set from the key. Where the path ends:
//  - a leaf takes a scalar of its kind: string_val for strings, enumerations
//    and identities (the name looked up in the EnumTypes of root's
//    EnumTypeMap() under the leaf's data path, any "module:" prefix removed),
//    bool_val for booleans, int_val for signed and uint_val for unsigned
//    integers (TolerateJsonDeviations also takes a non-negative int_val);
//    values outside the field's C++ range are rejected;
//  - a leaf, container or list member takes json_val / json_ietf_val, decoded
//    as RFC 7951 into it (see Decode).
// Errors: no node for the path: code kNotFound, "unable to find any nodes for
// the given path <path>" with the path in one-line text form
// (elem:{name:"interfaces"} elem:{name:"interface" key:{key:"name" value:"eth0"}});
// a null value, keys on a non-list element, a missing or unknown key, a scalar
// aimed at a container, and a value of the wrong kind or range: kInvalidArgument.
// On failure, containers and members created on the way may remain.
base::Error SetNode(const SchemaNode& rootSchema, GeneratedRecord& root, const gnmi::Path& path,
                    const gnmi::TypedValue* value, std::span<const SetNodeOption> options);

}  // namespace yang
