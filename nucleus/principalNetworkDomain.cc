/*
 * Keeps a domain's device records in a map keyed by UUID. The public calls forward to the private
 * helpers and return an empty error in every case, as neither replacing a record nor erasing an
 * absent one counts as a failure.
 */
#include "nucleus/principalNetworkDomain.h"

namespace nucleus {

pndImplementation::pndImplementation(std::string name, std::shared_ptr<SouthboundInterface> sbi)
    : name_(std::move(name)) {
  sbi_.emplace("default", std::move(sbi));
}

base::Error pndImplementation::AddDevice(const Device& device) {
  addDevice(device);
  return {};
}

base::Error pndImplementation::AddSbi() { return {}; }

base::Error pndImplementation::Destroy() { return {}; }

base::Error pndImplementation::RemoveDevice(const base::Uuid& uuid) {
  removeDevice(uuid);
  return {};
}

base::Error pndImplementation::RemoveSbi() { return {}; }

// insert_or_assign overwrites a record already under the key, where emplace would keep the old
// one.
void pndImplementation::addDevice(const Device& device) { devices_.insert_or_assign(device.Config.Uuid, device); }

void pndImplementation::removeDevice(const base::Uuid& uuid) { devices_.erase(uuid); }

std::shared_ptr<PrincipalNetworkDomain> NewPND(std::string name, std::shared_ptr<SouthboundInterface> sbi) {
  return std::make_shared<pndImplementation>(std::move(name), std::move(sbi));
}

}  // namespace nucleus
