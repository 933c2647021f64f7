#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gnmi/gnmi.pb.h"
#include "platform/yang/dataTree.h"

namespace gnmitarget {

// What one write to a tree changed, for streaming subscribers, between tree
// versions from (exclusive) and to: the paths it removed, then copies of the
// leaves and leaf-lists it set, with their concrete paths, in each of the
// encodings a subscription may ask for.
struct ChangeSet {
  struct Leaf {
    gnmi::Path path;
    gnmi::TypedValue proto;  // as EncodedLeaf gives it for PROTO
    std::string json;  // its RFC 7951 text, the same in JSON and JSON_IETF
  };
  uint64_t from = 0, to = 0;
  bool complete = true;  // false: too many to list; read them from the tree
  std::vector<gnmi::Path> removed;
  std::vector<Leaf> leaves;
};

// Where a write made its changes: below the paths it names (each one node, no
// wildcards), or anywhere when it names none. Lists of changes look there
// only, so a write into a list of a million entries is not a walk over them.
// Paths are kept only while someone listens, and at most `most` of them: a
// write that names more is too large to list.
class Written {
 public:
  Written(bool listing, size_t most) : listing_(listing), most_(most) {}

  // path's keys are as the tree writes them (as RequestElems gives them);
  // its names may carry their modules.
  void Below(const gnmi::Path& path) {
    if (!listing_ || overflowed_) return;
    if (paths_.size() == most_) {
      overflowed_ = true;
      paths_.clear();
      return;
    }
    paths_.push_back(path);
    for (gnmi::PathElem& elem : *paths_.back().mutable_elem())
      if (size_t colon = elem.name().find(':'); colon != std::string::npos) elem.set_name(elem.name().substr(colon + 1));
  }
  const std::vector<gnmi::Path>& paths() const { return paths_; }
  bool overflowed() const { return overflowed_; }

 private:
  bool listing_;
  size_t most_;
  bool overflowed_ = false;
  std::vector<gnmi::Path> paths_;
};

// The ChangeSet of the write that took tree from version since to its
// version: removals as the tree recorded them, and the leaves changed after
// since below what written names. Incomplete beyond maxLeaves leaves, and
// when written overflowed.
std::shared_ptr<const ChangeSet> ListChanges(const yang::DataTree& tree, uint64_t since,
                                             const std::vector<yang::Removal>& removals, const Written& written,
                                             size_t maxLeaves);

}  // namespace gnmitarget
