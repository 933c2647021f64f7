#pragma once

#include <string_view>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"
#include "platform/yang/violation.h"

namespace yang {

struct DataDecodeOptions {
  // The JSON flavour. RFC 7951 (json_ietf_val, files): 64-bit integers and
  // decimal64 only as JSON strings, identities only as "module:name". json_val
  // (false here) also takes JSON numbers for those and bare identity names.
  bool ietf = true;
  // Configuration data: refuse nodes that are `config false` or lie below one
  // ("state data, not configuration").
  bool configOnly = false;
  // Check only: report every violation, change nothing.
  bool dryRun = false;
};

// How a value goes into the tree at its path (gNMI update and replace).
enum class DecodeMode : uint8_t {
  kMerge,  // update: members merge into what is there; leaves are overwritten
  kReplace,  // replace: what is at the path is removed first, then the value stored
};

// DecodeJson stores an RFC 7951 JSON text as the value of the node at
// prefix+path: an object for a container or list entry (a list element in the
// path must then carry all keys, and key members in the object must agree with
// them), an array of entry objects for a list (path without keys), an array
// of values for a leaf-list, a value for a leaf; "/" (no elems) takes a whole
// document. Members are the children's names, "module:"-qualified or not where
// the module stays the same and qualified with the right module where it
// changes (a wrong or missing qualifier is a violation); 64-bit integers and
// decimal64 as strings, other numbers as JSON numbers, empty as [null],
// binary as base64, bits as their names separated by blanks, enumerations by
// name, identities "module:name" (see DataDecodeOptions for json_val); union
// values are tried against each member in order. List entries are found by
// their keys (members that must be present) and merged, created when absent.
//
// Every violation found is collected (decoding goes on with the next member):
// a member naming no node ("no such node in the model"), a wrong JSON type, a
// value outside its type (the violation names the value, the leaf's YANG type
// and the range, length or pattern; for enumerations and identities the
// allowed values, the first eight then "and N more"), a list entry without a
// key or two entries with one key, JSON that does not parse or nests deeper
// than kMaxJsonDepth (one violation at the path). The values that passed are
// stored (unless dryRun), the failing ones are not, and containers this call
// made only for failing values are removed again. Each call that stored
// anything is one version of the tree.
Violations DecodeJson(DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path, std::string_view json,
                      DecodeMode mode, const DataDecodeOptions& options = {});

// DecodeUpdate stores one gNMI Update below prefix (as a Notification or a
// SetRequest holds them): json_ietf_val as RFC 7951, json_val in its flavour
// (options.ietf is ignored), scalars (string_val, int_val, uint_val, bool_val,
// float_val, decimal_val, bytes_val, ascii_val) as values of the
// leaf's type (a text for a string, an enumeration or an identityref leaf is
// its name), leaflist_val as a leaf-list's items. An update without a value
// gives the violation "the device sent no value". Violations as DecodeJson.
Violations DecodeUpdate(DataTree& tree, const gnmi::Path& prefix, const gnmi::Update& update, DecodeMode mode,
                        const DataDecodeOptions& options = {});

// The value text reads as, for the leaf or leaf-list schema node leaf: what a
// path key or a scalar gNMI value gives (numbers in decimal, booleans
// true/false, identities with or without "module:", bits and binary as in
// JSON). A text in the result points into text. The error's message is the
// reason decoding would report, without a path.
base::Result<LeafValue> ParseLeafValue(const DataModel& model, const SchemaNode& leaf, std::string_view text);

}  // namespace yang
