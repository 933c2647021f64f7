/*
 * Passes a response to the device's transport with its SBI's schema; both pointers must be set.
 */
#include "nucleus/device.h"

#include "nucleus/contracts.h"

namespace nucleus {

base::Error Device::Add(const std::any& response) const {
  std::shared_ptr<yang::ModelSchema> schema = SBI->Schema();
  return Transport->ProcessResponse(response, std::any(Device), schema);
}

}  // namespace nucleus
