#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// The project's source folder: $GNMI_SOURCE_DIR as ctest sets it, else the
// folder the tests were built from.
std::filesystem::path SourceDir();

// A whole file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);

}  // namespace testsupport
