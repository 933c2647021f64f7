// RFC 7951 decoding of arbitrary bytes into the interfaces model's Device,
// with and without IgnoreExtraFields (the first byte's low bit). A decoded
// tree is then validated, which walks every field that decoding set.
#include <cstdint>
#include <span>

#include "generated/arista/yang.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  arista::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr yang::DecodeOption kIgnore[] = {yang::DecodeOption::IgnoreExtraFields};
  std::span<const yang::DecodeOption> options;
  if ((data[0] & 1) != 0) options = kIgnore;
  arista::Device device;
  const std::string_view json(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (arista::Unmarshal(json, device, options)) return 0;
  (void)device.Validate({});
  return 0;
}
