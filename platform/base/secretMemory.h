#pragma once

#include <string>

#include "platform/base/error.h"

namespace base {

// WipeSecret overwrites the bytes of a secret in a way the compiler may not
// drop, then empties the string, so the heap block it returns holds no copy.
void WipeSecret(std::string& secret);

// ProtectProcessMemory makes the process non-dumpable and sets its core-file
// limit to zero: once a secret is in memory, no core file, /proc/PID/mem
// reader or ptrace by another process of the same user may see it. Call it as
// soon as a secret has been read. The error names the call that failed.
Error ProtectProcessMemory();

}  // namespace base
