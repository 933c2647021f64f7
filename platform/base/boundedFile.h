#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/base/result.h"

namespace base {

// Reading the files an operator names on a command line: secrets, PEM files,
// data documents. A path may name a regular file, a pipe (a FIFO, /dev/stdin,
// a shell's process substitution) or a character device; each read is bounded
// in size and, for anything that is not a regular file, in time, so neither
// /dev/zero nor a FIFO that nobody writes can exhaust memory or hang the
// caller.

// Size bounds that fit what such files hold.
inline constexpr size_t kSecretLineLimit = 4096;        // a password's or token's first line
inline constexpr size_t kPemFileLimit = 4 << 20;        // certificates, chains and keys
inline constexpr size_t kCredentialsFileLimit = 64 << 10;  // a NATS credentials file: a JWT and a seed
inline constexpr std::chrono::seconds kInputWait{5};    // a pipe's writer must finish within this

// The whole content of path, at most limit bytes. Errors (kInvalidArgument),
// in the form "OPERATION PATH: reason":
//   "open PATH: <system reason>"              it cannot be opened
//   "read PATH: is a directory"
//   "read PATH: larger than N bytes"          a regular file's size or a stream's length
//   "read PATH: no input within 5s"           a pipe whose writer is absent or too slow
//   "read PATH: <system reason>"
// wait: how long a pipe's writer may take (the error names it: "500ms", "5s").
Result<std::string> ReadBoundedFile(const std::string& path, size_t limit,
                                    std::chrono::milliseconds wait = kInputWait);

// The first line of a secret file, without its line end ("\n" or "\r\n");
// reading stops at the first line end, so a pipe need not be closed. Besides
// the errors of ReadBoundedFile:
//   "read PATH: first line longer than 4096 bytes"
//   "open PATH: readable by group or others (mode 0644)" for a regular file
//     whose mode lets anyone but its owner read it, unless allowOpenMode.
// Every buffer that held file bytes is wiped before it is released.
Result<std::string> ReadSecretLine(const std::string& path, bool allowOpenMode,
                                   std::chrono::milliseconds wait = kInputWait);

// The whole content of a secret file of several lines (a credentials file),
// at most limit bytes, under the mode rule of ReadSecretLine; every buffer
// that held file bytes and is dropped is wiped.
Result<std::string> ReadSecretFile(const std::string& path, size_t limit, bool allowOpenMode);

}  // namespace base
