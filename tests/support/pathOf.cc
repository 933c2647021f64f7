#include "tests/support/pathOf.h"

namespace testsupport {

gnmi::Path PathOf(const std::vector<Elem>& elems) {
  gnmi::Path path;
  for (const auto& [name, keys] : elems) {
    gnmi::PathElem* elem = path.add_elem();
    elem->set_name(name);
    for (const auto& [key, value] : keys) (*elem->mutable_key())[key] = value;
  }
  return path;
}

}  // namespace testsupport
