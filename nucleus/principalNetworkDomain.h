#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "nucleus/contracts.h"

namespace nucleus {

// The domain: a registry of device records keyed by UUID. The operations on
// southbound interfaces and on the domain as a whole carry no behaviour.
// Not thread-safe: one thread at a time.
class pndImplementation final : public PrincipalNetworkDomain {
 public:
  pndImplementation(std::string name, std::shared_ptr<SouthboundInterface> sbi);

  // Files a copy under device.Config.Uuid, silently replacing an earlier one.
  base::Error AddDevice(const Device& device) override;
  base::Error AddSbi() override;
  base::Error Destroy() override;
  // Removing a UUID that is not filed changes nothing and is no error.
  base::Error RemoveDevice(const base::Uuid& uuid) override;
  base::Error RemoveSbi() override;

  const std::string& name() const { return name_; }
  const std::map<std::string, std::shared_ptr<SouthboundInterface>>& sbi() const { return sbi_; }
  const std::unordered_map<base::Uuid, Device>& devices() const { return devices_; }

 private:
  void addDevice(const Device& device);
  void removeDevice(const base::Uuid& uuid);

  std::string name_;
  std::map<std::string, std::shared_ptr<SouthboundInterface>> sbi_;
  std::unordered_map<base::Uuid, Device> devices_;
};

// A domain named `name` holding `sbi` under "default" and no devices.
std::shared_ptr<PrincipalNetworkDomain> NewPND(std::string name, std::shared_ptr<SouthboundInterface> sbi);

}  // namespace nucleus
