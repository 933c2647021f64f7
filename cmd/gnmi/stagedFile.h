#pragma once

#include <chrono>
#include <string>

#include "platform/base/result.h"

namespace probe {

// Reads a PEM file once, bounded in size and (for a pipe) in time, and hands
// back the path of an in-memory copy ("/proc/self/fd/N") that the toolkit
// opens as it would the original. So /dev/zero, a FIFO nobody writes or a
// directory is refused while the command line is read, and a pipe is read
// once even when it is opened again later. The copy lives until the process
// ends. wait bounds a pipe's writer. Errors: "OPTION: " and the reading
// error of base::ReadBoundedFile.
base::Result<std::string> StagePemFile(const std::string& option, const std::string& path,
                                       std::chrono::milliseconds wait);

// The same for a secret file of several lines (a NATS credentials file):
// read under the secret-file rules (base::ReadSecretFile), the read buffer
// wiped once copied.
base::Result<std::string> StageSecretFile(const std::string& option, const std::string& path, bool allowOpenMode);

}  // namespace probe
