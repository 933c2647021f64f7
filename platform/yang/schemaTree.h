#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/result.h"
#include "platform/yang/probeTable.h"
#include "platform/yang/schemaNode.h"

namespace yang {

class Arena;

// A SchemaTree owns every node of one loaded schema document and maps each
// directory node's "structname" (the record type name) to that node. It is
// immutable once loaded; any thread may read it. Nodes stay valid for the
// tree's lifetime, so keep the tree (it is handed out as a shared_ptr) as long
// as you keep a node.
class SchemaTree {
 public:
  using Entry = std::pair<std::string_view, const SchemaNode*>;

  SchemaTree(const SchemaTree&) = delete;
  SchemaTree& operator=(const SchemaTree&) = delete;
  ~SchemaTree();

  // The document's root node ("device").
  const SchemaNode& Root() const { return *root_; }
  // The node whose "structname" is name, or nullptr. O(1).
  const SchemaNode* Find(std::string_view name) const;
  // Every structname and its node, in the order loading met them (a node
  // after its children).
  std::span<const Entry> entries() const { return entries_; }

 private:
  friend class SchemaBuilder;
  explicit SchemaTree(size_t arenaBytes);
  // Builds slots_ from entries_; the name two entries share, if any.
  std::optional<std::string_view> index();

  std::unique_ptr<Arena> arena_;
  const SchemaNode* root_ = nullptr;
  std::vector<Entry> entries_;
  // Open addressing over entries_: the catalogue's names share long prefixes,
  // which makes sorting or comparing them slow, so slots keep each name's hash
  // and names are compared only when hashes agree.
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // position in entries_ + 1; 0 marks a free slot
    bool operator==(const Slot&) const = default;
  };
  ProbeTable<Slot> slots_;
  std::vector<std::span<std::atomic<const re2::RE2*>>> patternSlots_;
};

// LoadSchema reads a gzip-compressed schema document (one gzip member holding
// one JSON object, the root node; nodes nest through "Dir") into a new tree
// with parent links restored. Fails, leaving nothing behind, when the bytes are
// not gzip, are truncated or corrupt or followed by further bytes, when the
// text is not JSON, when a member has the wrong JSON type, a node or type has
// an unknown "Kind", a node has no "Name", two directories share a structname,
// or nodes nest deeper than kMaxSchemaDepth, or an object holds a member twice.
// Unknown members are skipped, and null reads as an absent member. Reads the
// text in one pass, without a DOM; the tree keeps copies of its texts, not the
// inflated text. Runs on the calling thread.
inline constexpr int kMaxSchemaDepth = 512;
// How deep objects and arrays may nest anywhere in the text (a schema level
// takes at most a few).
inline constexpr int kMaxSchemaJsonDepth = 4 * kMaxSchemaDepth + 16;
base::Result<std::shared_ptr<SchemaTree>> LoadSchema(std::string_view gzipBytes);

}  // namespace yang
