#include "platform/yang/recordType.h"

#include <utility>

namespace yang {

RecordType::RecordType(std::string_view name, std::vector<FieldInfo> fields)
    : name_(name), fields_(std::move(fields)) {}

const FieldInfo* RecordType::Find(std::string_view path) const {
  // Records have a few dozen fields at most; a scan beats an index here.
  for (const FieldInfo& field : fields_) {
    if (field.path == path) return &field;
  }
  return nullptr;
}

}  // namespace yang
