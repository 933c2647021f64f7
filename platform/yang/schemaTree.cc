#include "platform/yang/schemaTree.h"

#include <re2/re2.h>

#include <algorithm>

#include "platform/yang/arena.h"

namespace yang {

SchemaTree::SchemaTree() : arena_(std::make_unique<Arena>()) {}

SchemaTree::~SchemaTree() {
  for (auto slots : patternSlots_) {
    for (auto& slot : slots) delete slot.load();
  }
}

const SchemaNode* SchemaTree::Find(std::string_view name) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), name,
                             [](const Entry& entry, std::string_view key) { return entry.first < key; });
  if (it == entries_.end() || it->first != name) return nullptr;
  return it->second;
}

const SchemaNode* Directory::Find(std::string_view name) const {
  uint32_t low = 0;
  uint32_t high = size_;
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    const SchemaNode* child = children_[byName_ ? byName_[mid] : mid];
    if (child->Name < name) {
      low = mid + 1;
    } else if (child->Name == name) {
      return child;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

}  // namespace yang
