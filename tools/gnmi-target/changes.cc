#include "tools/gnmi-target/changes.h"

#include <unordered_set>

#include "platform/yang/dataEncode.h"
#include "tools/gnmi-target/encode.h"

namespace gnmitarget {

namespace {

class Lister {
 public:
  Lister(const yang::DataTree& tree, uint64_t since, ChangeSet& set, size_t maxLeaves)
      : tree_(tree), since_(since), set_(set), maxLeaves_(maxLeaves) {}

  // The changed leaves below path, and the key leaves of entries on the way
  // there: an entry made by this write has new keys, and keys never change.
  void below(const gnmi::Path& path) {
    auto node = tree_.Find({}, path);
    if (!node.ok() || *node == nullptr) return;  // removed
    gnmi::Path upTo;
    for (const gnmi::PathElem& elem : path.elem()) {
      *upTo.add_elem() = elem;
      if (elem.key_size() > 0) entryKeys(upTo, static_cast<size_t>(elem.key_size()));
    }
    yang::WalkLeaves(tree_, **node, path, since_, [&](const gnmi::Path& leafPath, const yang::Node& leaf) {
      add(leafPath, leaf);
    });
  }

  void everywhere() {
    yang::WalkLeaves(tree_, tree_.root(), {}, since_, [&](const gnmi::Path& leafPath, const yang::Node& leaf) {
      add(leafPath, leaf);
    });
  }

 private:
  // The key leaves of the entry at path when this write made it.
  void entryKeys(const gnmi::Path& path, size_t keys) {
    auto entry = tree_.Find({}, path);
    if (!entry.ok() || *entry == nullptr || (*entry)->stamp() <= since_) return;
    for (const yang::Node& key : (*entry)->children()) {
      if (keys-- == 0) break;
      if (key.stamp() <= since_) continue;
      gnmi::Path keyPath = path;
      keyPath.add_elem()->set_name(std::string(key.schema().Name));
      add(keyPath, key);
    }
  }

  void add(const gnmi::Path& path, const yang::Node& leaf) {
    if (!set_.complete || !listed_.insert(&leaf).second) return;
    if (set_.leaves.size() >= maxLeaves_) {
      set_.complete = false;
      set_.leaves.clear();
      return;
    }
    set_.leaves.push_back({path, EncodedLeaf(tree_, leaf, gnmi::PROTO), yang::EncodeJsonTree(tree_, leaf)});
  }

  const yang::DataTree& tree_;
  uint64_t since_;
  ChangeSet& set_;
  size_t maxLeaves_;
  std::unordered_set<const yang::Node*> listed_;  // nested paths of one write meet the same leaves
};

}  // namespace

std::shared_ptr<const ChangeSet> ListChanges(const yang::DataTree& tree, uint64_t since,
                                             const std::vector<yang::Removal>& removals, const Written& written,
                                             size_t maxLeaves) {
  auto set = std::make_shared<ChangeSet>();
  set->from = since;
  set->to = tree.Version();
  for (const yang::Removal& removal : removals) set->removed.push_back(removal.path);
  if (written.overflowed()) {
    set->complete = false;
    return set;
  }
  Lister lister(tree, since, *set, maxLeaves);
  if (written.paths().empty()) lister.everywhere();
  std::unordered_set<std::string> seen;  // a write may name one node more than once
  for (const gnmi::Path& path : written.paths()) {
    if (!set->complete) break;
    if (written.paths().size() == 1 || seen.insert(path.SerializeAsString()).second) lister.below(path);
  }
  return set;
}

}  // namespace gnmitarget
