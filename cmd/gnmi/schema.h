#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi schema [PATH]: the node of the full catalogue that PATH names (the
// root without one) as text or one JSON object: its kind, type and
// restrictions, config or state, keys, values and children to --depth levels.
// --search WORD lists the nodes at or below PATH whose names hold WORD, one a
// line. The hidden --complete TEXT prints the words a partly typed path may
// become, one a line, for the shell completion. Status 0; 1 when PATH names no
// node or nothing matches WORD; 2 on a usage error (a malformed PATH included).
std::unique_ptr<Subcommand> MakeSchema();

}  // namespace probe
