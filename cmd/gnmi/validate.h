#pragma once

#include <cstddef>
#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi validate FILE...: each file (or "-", standard input) an RFC 7951 JSON
// document, decoded into a fresh data tree of the full OpenConfig catalogue at
// --path (the top by default) and checked: every value against its type, list
// keys, the key leaves that refer to them, leafrefs whose target's subtree the
// document holds; --config-only refuses state data; --complete also checks
// mandatory leaves, min- and max-elements and every leafref target, as a whole
// configuration must have them. Reads no device. Output, per file: each
// violation "FILE: PATH: REASON", then "FILE: N violations", or "FILE: valid";
// --format json: one object per file and line,
// {"file":F,"valid":B,"violations":[{"path":P,"reason":R}]}. Status 0 when
// every file is valid, 1 when one has violations, 2 on a usage error or a file
// that cannot be read (reported on standard error; the other files are still
// checked).
std::unique_ptr<Subcommand> MakeValidate();

// The largest document read, from a file or standard input.
inline constexpr size_t kValidateFileLimit = size_t{256} << 20;

}  // namespace probe
