/*
 * Locates the project's sources and reads files from them; the environment variable wins over the
 * macro of the same name, which is fixed when the tests are compiled.
 */
#include "tests/support/sourceTree.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testsupport {

std::filesystem::path SourceDir() {
  const char* fromEnvironment = std::getenv("GNMI_SOURCE_DIR");
  return fromEnvironment != nullptr ? std::filesystem::path(fromEnvironment) : std::filesystem::path(GNMI_SOURCE_DIR);
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
