/*
 * Assembles a SchemaTree piece by piece for code that reads a schema document. Nodes, child arrays
 * and pattern slots are allocated in the tree's arena, so they live as long as the tree.
 * SetChildren settles how a directory is searched by name, AddRecord and FinishType register what
 * the tree must index or later delete, and Finish comes last: it indexes the gathered entries and
 * gives the tree away. Error texts take the current position from where_.
 */
#include "platform/yang/schemaBuilder.h"

#include <algorithm>

#include "platform/base/quote.h"

namespace yang {

// The initializer of arena_ reads tree_, so the class has to declare tree_ before arena_.
SchemaBuilder::SchemaBuilder(size_t arenaBytes)
    : tree_(new SchemaTree(arenaBytes)), arena_(tree_->arena_.get()) {}

base::Error SchemaBuilder::Fail(std::string_view detail) const {
  std::string message = "schema document: node ";
  for (std::string_view name : where_) message.append("/").append(name);
  if (where_.empty()) message.append("/");
  message.append(": ").append(detail);
  return base::Error::New(std::move(message), base::Code::kDataLoss);
}

base::Error SchemaBuilder::KindFail(std::string_view member, std::string_view want) const {
  return Fail(base::Quote(member) + " is not " + std::string(want));
}

base::Error SchemaBuilder::DepthFail(std::string_view what) const {
  return Fail(std::string(what) + " nest deeper than " + std::to_string(kMaxSchemaDepth) + " levels");
}

base::Error SchemaBuilder::CheckNumber(std::string_view member, uint64_t number, uint64_t max) const {
  if (number <= max) return {};
  return Fail(base::Quote(member) + " has the unknown value " + std::to_string(number));
}

base::Error SchemaBuilder::Members::Add(int index, std::string_view key) {
  bool repeated = false;
  if (index >= 0) {
    // Bit index of known_ records a member already met: index 3 tests and sets the value 8.
    // Shifting a uint32_t needs index below 32.
    repeated = (known_ >> index & 1) != 0;
    known_ |= uint32_t{1} << index;
  } else {
    // Members the loader skips are rare; a short list is enough.
    auto& unknown = builder_.unknown_;
    // Names before mark_ are left out of the search, so one recorded earlier than that does not
    // count as a repeat.
    repeated = std::find(unknown.begin() + static_cast<std::ptrdiff_t>(mark_), unknown.end(), key) != unknown.end();
    unknown.push_back(key);
  }
  if (repeated) return builder_.Fail("duplicate member " + base::Quote(key));
  return {};
}

SchemaNode* SchemaBuilder::NewNode(const SchemaNode* parent) {
  SchemaNode* node = arena_->New<SchemaNode>();
  node->Parent = parent;
  return node;
}

base::Error SchemaBuilder::SetChildren(SchemaNode& node, std::span<const SchemaNode* const> children) {
  node.Dir.children_ = arena_->Copy(children).data();
  node.Dir.size_ = static_cast<uint32_t>(children.size());
  // Documents usually list children in name order; then one pass proves the
  // order and that no two share a name, and no index is needed.
  size_t inOrder = 1;
  while (inOrder < children.size() && children[inOrder - 1]->Name < children[inOrder]->Name) ++inOrder;
  if (inOrder >= children.size()) return {};
  auto byName = [&](uint32_t a, uint32_t b) { return children[a]->Name < children[b]->Name; };
  order_.resize(children.size());
  // For children named a, c, b the sorted positions are 0, 2, 1, which Directory::Find follows
  // while children_ keeps document order.
  for (uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(), byName);
  auto sameName = [&](uint32_t a, uint32_t b) { return children[a]->Name == children[b]->Name; };
  // Sorting puts equal names side by side, so comparing neighbours finds any duplicate.
  if (auto twin = std::adjacent_find(order_.begin(), order_.end(), sameName); twin != order_.end()) {
    return Fail("two children are named " + base::Quote(children[*twin]->Name));
  }
  node.Dir.byName_ = arena_->Copy(std::span<const uint32_t>(order_)).data();
  return {};
}

void SchemaBuilder::AddRecord(const SchemaNode& node) {
  if (!node.Annotation.structname.empty()) tree_->entries_.emplace_back(node.Annotation.structname, &node);
}

void SchemaBuilder::FinishType(YangType& type) {
  // The list chosen here has to be the one checkPatterns walks, since it indexes the slots by
  // pattern position.
  if (const auto patterns = type.POSIXPattern.empty() ? type.Pattern : type.POSIXPattern; !patterns.empty()) {
    auto slots = arena_->NewArray<std::atomic<const re2::RE2*>>(patterns.size());
    type.compiledPatterns = slots.data();
    tree_->patternSlots_.push_back(slots);
  }
}

base::Result<std::shared_ptr<SchemaTree>> SchemaBuilder::Finish(const SchemaNode* root) {
  tree_->root_ = root;
  if (auto shared = tree_->index()) {
    return base::Error::New("schema document: two nodes have the structname " + std::string(*shared),
                            base::Code::kDataLoss);
  }
  return std::move(tree_);
}

}  // namespace yang
