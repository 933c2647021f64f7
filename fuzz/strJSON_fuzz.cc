// strJSON on arbitrary bytes: never crashes, and its output for a valid JSON
// value is a fixed point (indenting or compacting it again changes nothing).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gnmiclient/internal/jsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string once = gnmi::strJSON(input);
  if (once.starts_with("(error unmarshalling json: ")) {
    if (!once.ends_with(input)) abort();
    return 0;
  }
  if (gnmi::strJSON(once) != once) abort();
  return 0;
}
