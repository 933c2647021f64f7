/*
 * Writes JSON texts and gNMI scalar values into a schema-typed data tree, collecting violations as
 * it goes. The path is resolved into steps before the value is looked at; one Decoder per call
 * then copies those steps into a stack of frames and walks the value, nested containers and lists
 * adding frames below. Writes go through TreeAccess under one stamp per call. Whether something
 * changed travels back up as a return value, so each level can stamp its own node before finish
 * stamps the path's nodes and commits. A dry run makes the same walk and checks but leaves the
 * tree alone.
 */
#include "platform/yang/dataDecode.h"

#include <simdjson.h>

#include <cstring>
#include <new>
#include <unordered_set>

#include "platform/base/base64.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/internal/arena.h"
#include "platform/yang/internal/treeAccess.h"
#include "platform/yang/internal/typedValue.h"

namespace yang {

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

constexpr std::string_view kStateData = "state data, not configuration";

// Looks at this node's own Config only. A node below a config false one is refused through that
// ancestor: checkConfigAlongPath finds it on the path, memberNfinds it on the way down.
bool isState(const SchemaNode& node) { return node.Config == TriState::kFalse; }

// Member names are short; comparing them in place beats a call to memcmp for
// every member.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Good for one call: the stamp is taken once at construction and violations only grow. Methods
// that take a depth work on frames_[depth], the container or entry being filled; a child
// container's frame is depth + 1, while a list takes two, depth + 1 for the list and depth + 2 for
// its current entry. Any call that can reach push may reallocate frames_, so a Step reference must
// not be held across it.
class Decoder {
 public:
  Decoder(DataTree& tree, const DataDecodeOptions& options, bool ietf)
      : tree_(tree), model_(tree.model()), options_(options), ietf_(ietf), stamp_(TreeAccess::NextStamp(tree)) {}

  Violations violations;

  // Decodes json as the value at the end of steps (see DecodeJson).
  void decodeAt(std::vector<Step>& steps, element json, DecodeMode mode) {
    frames_.assign(steps.begin(), steps.end());
    pathDepth_ = frames_.size();
    // A copy, since frames_ is popped and regrown below. Its node pointer is stale once replaceAt
    // has removed that node, so after that only schema and shape may be used.
    const Step target = frames_.back();
    if (!checkConfigAlongPath()) return;
    if (mode == DecodeMode::kReplace) replaceAt(frames_.size() - 1);
    // At the root there is no enclosing module, so members gets an empty name to compare the
    // top-level members' modules with.
    const std::string_view module = frames_.size() == 1 ? std::string_view() : model_.ModuleOf(*target.schema);
    switch (target.shape) {
      case Node::Shape::kContainer:
      case Node::Shape::kEntry: {
        if (json.type() != element_type::OBJECT) return violation(frames_.size(), "expected a JSON object");
        const size_t size = frames_.size();  // decoding adds frames below the path's
        // Must come before materializePath, which fills in the missing nodes and with them the
        // evidence of what this call created.
        const size_t absent = firstAbsent();
        materializePath();
        const size_t before = violations.size();
        const bool changed = members(size - 1, objectOf(json), module);
        // An empty object has no violations, so {} at an absent container creates it and is
        // committed. Only an object whose members brought nothing but violations has its new nodes
        // taken away.
        if (!changed && violations.size() > before && absent < size) {
          return undoCreated(absent);  // nothing stored: the nodes made for it go again
        }
        finish(changed || absent < size);
        return;
      }
      case Node::Shape::kList: {
        if (json.type() != element_type::ARRAY) return violation(frames_.size(), "expected a JSON array of entries");
        // The list's own frame goes, because list pushes it again below its parent, which is now
        // the last frame.
        frames_.pop_back();
        materializePath();
        const bool changed = list(frames_.size() - 1, *target.schema, model_.ModuleOf(*target.schema), arrayOf(json));
        finish(changed);
        return;
      }
      case Node::Shape::kLeafList: {
        if (json.type() != element_type::ARRAY) return violation(frames_.size(), "expected a JSON array of values");
        const SchemaNode& schema = *target.schema;
        frames_.pop_back();
        std::vector<LeafValue> items;
        // Items are judged one by one: with one bad value among three, the bad one is reported and
        // the other two are stored. scalarAt differs and stores nothing after a violation.
        for (element item : arrayOf(json)) {
          base::Result<LeafValue> value = ReadLeafValue(model_, schema, RawJsonValue(item, ietf_));
          if (!value.ok()) {
            violationAt(frames_.size(), schema.Name, value.error().message());
          } else {
            items.push_back(*value);
          }
        }
        storeItems(schema, items);
        return;
      }
      case Node::Shape::kLeaf: {
        const SchemaNode& schema = *target.schema;
        frames_.pop_back();
        base::Result<LeafValue> value = ReadLeafValue(model_, schema, RawJsonValue(json, ietf_));
        if (!value.ok()) return violationAt(frames_.size(), schema.Name, value.error().message());
        storeLeaf(schema, *value);
        return;
      }
    }
  }

  // Stores raw, a scalar of a gNMI update, at the leaf or leaf-list ending steps.
  void scalarAt(std::vector<Step>& steps, std::span<const RawValue> raws, bool asList, DecodeMode mode) {
    frames_.assign(steps.begin(), steps.end());
    pathDepth_ = frames_.size();
    if (!checkConfigAlongPath()) return;
    const Step target = frames_.back();
    if (target.shape != Node::Shape::kLeaf && target.shape != Node::Shape::kLeafList) {
      return violation(frames_.size(), "a scalar value is given for a node that is not a leaf or leaf-list");
    }
    if (asList && target.shape != Node::Shape::kLeafList) {
      return violation(frames_.size(), "a list of values is given for a leaf");
    }
    frames_.pop_back();
    std::vector<LeafValue> values;
    for (const RawValue& raw : raws) {
      base::Result<LeafValue> value = ReadLeafValue(model_, *target.schema, raw);
      if (!value.ok()) {
        violationAt(frames_.size(), target.schema->Name, value.error().message());
      } else {
        values.push_back(*value);
      }
    }
    // All values are read before anything is removed, so a bad item in a replace leaves the old
    // leaf-list as it was.
    if (!violations.empty()) return;
    // front() is there: a list of values for a leaf was refused above, and DecodeUpdate passes
    // exactly one raw value otherwise. A leaf needs no removal for a replace, as storing
    // overwrites it.
    if (target.shape == Node::Shape::kLeaf) return storeLeaf(*target.schema, values.front());
    if (mode == DecodeMode::kReplace) {
      // replaceAt works on a frame in place, so the popped target is put back for the call and
      // taken off again, leaving the parent last as storeItems expects. With no values a replace
      // thus just removes the leaf-list, and a merge does nothing.
      frames_.push_back(target);
      replaceAt(frames_.size() - 1);
      frames_.pop_back();
    }
    storeItems(*target.schema, values);
  }

 private:
  bool dry() const { return options_.dryRun; }

  // The violation at frames_[0, depth) plus, when given, one more name.
  void violationAt(size_t depth, std::string_view name, std::string reason) {
    std::string path = TreeAccess::PathTextOf(std::span<const Step>(frames_.data(), depth));
    // The root's text already is a slash, so it is dropped before joining: "/" and "x" give "/x",
    // "/a" and "x" give "/a/x".
    if (!name.empty()) path = (path == "/" ? "" : path) + "/" + std::string(name);
    violations.push_back({std::move(path), std::move(reason)});
  }
  void violation(size_t depth, std::string reason) { violationAt(depth, {}, std::move(reason)); }

  bool checkConfigAlongPath() {
    if (!options_.configOnly) return true;
    // Frame 0 is the root and has no check. Entry frames are skipped because they share the schema
    // of the list frame before them.
    for (size_t i = 1; i < frames_.size(); ++i) {
      if (frames_[i].shape != Node::Shape::kEntry && isState(*frames_[i].schema)) {
        violation(i + 1, std::string(kStateData));
        return false;
      }
    }
    return true;
  }

  void materializePath() {
    // Callers that popped the target frame get here with a shorter path, and finish must stamp
    // only what is left of it.
    pathDepth_ = frames_.size();
    if (!dry()) TreeAccess::Materialize(tree_, frames_, stamp_);
  }

  // The first path step without a node, or the path's length.
  size_t firstAbsent() const {
    for (size_t i = 0; i < frames_.size(); ++i) {
      if (frames_[i].node == nullptr) return i;
    }
    return frames_.size();
  }

  // Removes the path's nodes from frames_[absent] on, which this call made.
  void undoCreated(size_t absent) {
    if (dry()) return;
    // Needs absent to be at least 1, as the parent's frame is used. Removing the topmost new node
    // takes all those made below it along.
    Node& parent = *frames_[absent - 1].node;
    if (frames_[absent].shape == Node::Shape::kEntry) {
      TreeAccess::RemoveEntry(tree_, parent, frames_[absent].node);
      // A list node is not left without entries, so it goes with its last one; its own parent is
      // two frames above the entry.
      if (parent.size() == 0) TreeAccess::RemoveChild(tree_, *frames_[absent - 2].node, &parent);
    } else {
      TreeAccess::RemoveChild(tree_, parent, frames_[absent].node);
    }
  }

  // Stamps the path's nodes and commits the version when anything changed.
  void finish(bool changed) {
    if (!changed || dry()) return;
    // Stops at pathDepth_ because decoding may have left frames below the path, which belong to
    // whichever member was decoded last and were stamped there if they changed.
    for (size_t i = 0; i < pathDepth_; ++i) {
      if (frames_[i].node != nullptr) TreeAccess::SetStamp(*frames_[i].node, stamp_);
    }
    TreeAccess::Commit(tree_, stamp_);
  }

  // Removes what is at frames_[depth], which stays in frames_ as absent.
  void replaceAt(size_t depth) {
    Step& step = frames_[depth];
    if (dry() || step.node == nullptr) return;
    // A key leaf stays with its entry; storing checks the value against it.
    if (depth > 0 && frames_[depth - 1].shape == Node::Shape::kEntry && keyOf(frames_[depth - 1], *step.schema)) return;
    if (depth == 0) {
      // The root node itself stays; only its children are freed. When it has none, nothing changes
      // and no version is committed.
      if (step.node->children().empty()) return;
      if (TreeAccess::RecordsRemovals(tree_)) {
        // One removal is recorded for each top-level child, and before FreeChildren, since the
        // paths are built from the nodes.
        for (const Node& child : step.node->children()) {
          gnmi::Path path;
          TreeAccess::AddElem(path, child);
          TreeAccess::AddRemoval(tree_, std::move(path), stamp_);
        }
      }
      TreeAccess::FreeChildren(tree_, *step.node);
      finish(true);
      return;
    }
    if (TreeAccess::RecordsRemovals(tree_)) {
      TreeAccess::AddRemoval(tree_, TreeAccess::PathOf(std::span<const Step>(frames_.data(), depth + 1)), stamp_);
    }
    Node& parent = *frames_[depth - 1].node;
    // Removing a list's last entry removes the list node too. Both frames are then set to null, so
    // that firstAbsent sees them as missing and materializePath builds both again.
    if (step.shape == Node::Shape::kEntry) {
      TreeAccess::RemoveEntry(tree_, parent, step.node);
      if (parent.size() == 0) {
        TreeAccess::RemoveChild(tree_, *frames_[depth - 2].node, &parent);
        frames_[depth - 1].node = nullptr;
      }
    } else {
      TreeAccess::RemoveChild(tree_, parent, step.node);
    }
    step.node = nullptr;
    // The nodes above changed by losing a descendant, so they are stamped even if storing the new
    // value fails later. The null test covers a list frame emptied just above. The later finish
    // commits the same stamp, which keeps removal and storing under one stamp.
    for (size_t i = 0; i < depth; ++i) {
      if (frames_[i].node != nullptr) TreeAccess::SetStamp(*frames_[i].node, stamp_);
    }
    TreeAccess::Commit(tree_, stamp_);
  }

  // Expects the leaf's parent as the last frame. A leaf that is one of the entry's keys is never
  // written as a child: its value only has to equal the key, since a different one would
  // contradict the entry's identity.
  void storeLeaf(const SchemaNode& schema, const LeafValue& value) {
    const Step& parent = frames_.back();
    if (parent.shape == Node::Shape::kEntry) {
      if (const LeafValue* key = keyOf(parent, schema)) {
        if (!(*key == value)) {
          violationAt(frames_.size(), schema.Name,
                      "the key leaf holds " + LeafValueText(value) + " but the entry's key is " + LeafValueText(*key));
          return;
        }
        // The key leaf alone still makes its entry: an answer to a Get of
        // every entry's key holds nothing else.
        if (dry()) return;
        const bool absent = firstAbsent() < frames_.size();
        materializePath();
        finish(absent);
        return;
      }
    }
    if (dry()) return;
    materializePath();
    bool created = false;
    Node* leaf = TreeAccess::EnsureChild(tree_, *frames_.back().node, schema, stamp_, &created);
    // Store has to stand first: with created in front, the short circuit would skip storing the
    // value into a leaf just made. created still counts as a change by itself.
    if (TreeAccess::Store(tree_, *leaf, value) || created) {
      TreeAccess::SetStamp(*leaf, stamp_);
      finish(true);
    }
  }

  void storeItems(const SchemaNode& schema, std::span<const LeafValue> items) {
    // Returning before materializePath keeps an empty array from creating the leaf-list or the
    // nodes above it.
    if (dry() || items.empty()) return;
    materializePath();
    bool created = false;
    Node* leafList = TreeAccess::EnsureChild(tree_, *frames_.back().node, schema, stamp_, &created);
    bool changed = created;
    for (const LeafValue& item : items) changed |= TreeAccess::AddItem(tree_, *leafList, item, stamp_);
    if (changed) {
      TreeAccess::SetStamp(*leafList, stamp_);
      finish(true);
    }
  }

  // The key value an entry frame holds for the key leaf schema, or null.
  const LeafValue* keyOf(const Step& entry, const SchemaNode& schema) {
    // Relies on key leaves ranking first in key order. In an entry with two keys, ranks 0 and 1
    // index keys and a leaf of rank 5 gives null. The pointer goes into the frame's keys, so it
    // holds only until that frame is pushed again or moved.
    const int index = schema.IsLeaf() && model_.Rank(schema) < entry.keys.size() ? static_cast<int>(model_.Rank(schema)) : -1;
    return index >= 0 && static_cast<size_t>(index) < entry.keys.size() ? &entry.keys[index] : nullptr;
  }

  // The schema child a member name stands for, checking its qualifier; null
  // after a violation.
  const SchemaNode* memberNode(size_t depth, std::string_view member, std::string_view module,
                               std::string_view* childModule) {
    std::string_view qualifier;
    const std::string_view name = StripPrefix(member, &qualifier);
    // Members mostly come in schema order: try the one after the last first.
    Step& parent = frames_[depth];
    const auto children = parent.schema->Dir.children();
    const SchemaNode* child = nullptr;
    uint32_t position = 0;
    // A few children may be absent in between; texts of other lengths
    // compare without reading their bytes.
    for (uint32_t at = parent.nextChild; at < children.size() && at < parent.nextChild + 8; ++at) {
      if (sameName(children[at]->Name, name)) {
        child = children[at];
        position = at;
        break;
      }
    }
    if (child == nullptr && (child = parent.schema->Child(name)) != nullptr) position = model_.Position(*child);
    // An entry's keys come first; the members after them start over in
    // schema order, so a key leaves the place to look unchanged.
    if (child != nullptr && !(parent.shape == Node::Shape::kEntry && keyOf(parent, *child) != nullptr)) {
      parent.nextChild = position + 1;
    }
    // Schema nodes of other kinds have no data of their own, so naming one is reported just like
    // an unknown name. The member is shown as written, qualifier included, as it may be part of
    // the mistake.
    if (child == nullptr || (child->Kind != NodeKind::kDirectory && child->Kind != NodeKind::kLeaf)) {
      violationAt(depth + 1, member, "no such node in the model");
      return nullptr;
    }
    const std::string_view own = model_.ModuleOf(*child);
    *childModule = own;
    // A qualifier that is given is checked in both JSON flavours. Leaving it out is refused only
    // for the RFC 7951 flavour, and only where the child's module differs from the parent's.
    if (!qualifier.empty() && qualifier != own) {
      violationAt(depth + 1, name, "the member is qualified with module " + std::string(qualifier) + ", but the node belongs to " + std::string(own));
      return nullptr;
    }
    if (qualifier.empty() && ietf_ && !DataModel::SameModule(own, module)) {
      violationAt(depth + 1, name,
                  "the member's module changes here, so its name must be qualified: \"" + std::string(own) + ":" +
                      std::string(name) + "\"");
      return nullptr;
    }
    if (options_.configOnly && isState(*child)) {
      violationAt(depth + 1, name, std::string(kStateData));
      return nullptr;
    }
    return child;
  }

  // The members of object into the container or entry frames_[depth];
  // whether anything changed.
  bool members(size_t depth, simdjson::dom::object object, std::string_view module) {
    bool changed = false;
    for (auto [member, value] : object) {
      std::string_view childModule;
      const SchemaNode* child = memberNode(depth, member, module, &childModule);
      if (child == nullptr) continue;
      // The compound assignment always evaluates its right side, so later members are still
      // decoded after one has changed something. Writing it with a short-circuiting or would drop
      // them.
      changed |= memberValue(depth, *child, childModule, value);
    }
    return changed;
  }

  // Ensures frames_[depth + 1] is a frame for schema below frames_[depth].
  Step& push(size_t depth, const SchemaNode& schema, Node::Shape shape) {
    // Only ever grows the vector. A frame left from an earlier sibling is reused, so each field is
    // reset here; keys are cleared but keep their memory.
    if (frames_.size() <= depth + 1) frames_.resize(depth + 2);
    Step& step = frames_[depth + 1];
    step.schema = &schema;
    step.shape = shape;
    step.node = nullptr;
    step.keys.clear();
    step.wildcard = false;
    step.nextChild = 0;
    return step;
  }

  Node* ensureChild(size_t depth, const SchemaNode& schema, bool* created) {
    *created = false;
    Node* parent = frames_[depth].node;
    // A parent has no node only in a dry run. Callers outside a dry run use the result without
    // testing it.
    if (parent == nullptr) return nullptr;
    return TreeAccess::EnsureChild(tree_, *parent, schema, stamp_, created);
  }

  bool memberValue(size_t depth, const SchemaNode& child, std::string_view module, element value) {
    if (child.IsContainer()) {
      if (value.type() != element_type::OBJECT) {
        violationAt(depth + 1, child.Name, "expected a JSON object for the container");
        return false;
      }
      bool created = false;
      Node* node = dry() ? nullptr : ensureChild(depth, child, &created);
      push(depth, child, Node::Shape::kContainer).node = node;
      const size_t before = violations.size();
      const bool below = members(depth + 1, objectOf(value), module);
      // This works from the bottom up: if a and a/b are both new and b holds only a bad leaf, b is
      // removed and reports no change, and then a, seeing no change but more violations, is
      // removed as well. An empty object adds no violation, so its container stays.
      if (created && !below && violations.size() > before) {
        TreeAccess::RemoveChild(tree_, *frames_[depth].node, node);
        return false;
      }
      const bool changed = below || created;
      if (changed && node != nullptr) TreeAccess::SetStamp(*node, stamp_);
      return changed;
    }
    if (child.IsList()) {
      if (value.type() != element_type::ARRAY) {
        violationAt(depth + 1, child.Name, "expected a JSON array of the list's entries");
        return false;
      }
      return list(depth, child, module, arrayOf(value));
    }
    if (child.IsLeafList()) {
      if (value.type() != element_type::ARRAY) {
        violationAt(depth + 1, child.Name, "expected a JSON array of the leaf-list's values");
        return false;
      }
      bool changed = false;
      Node* leafList = nullptr;
      for (element item : arrayOf(value)) {
        base::Result<LeafValue> read = ReadLeafValue(model_, child, RawJsonValue(item, ietf_));
        if (!read.ok()) {
          violationAt(depth + 1, child.Name, read.error().message());
          continue;
        }
        if (dry()) continue;
        // Created at the first item that reads well, so an array of bad values leaves no node. It
        // also means that changed can be true only when leafList is set.
        if (leafList == nullptr) {
          bool created = false;
          leafList = ensureChild(depth, child, &created);
          changed |= created;
        }
        changed |= TreeAccess::AddItem(tree_, *leafList, *read, stamp_);
      }
      if (changed) TreeAccess::SetStamp(*leafList, stamp_);
      return changed;
    }
    base::Result<LeafValue> read = ReadLeafValue(model_, child, RawJsonValue(value, ietf_));
    if (!read.ok()) {
      violationAt(depth + 1, child.Name, read.error().message());
      return false;
    }
    const Step& parent = frames_[depth];
    if (parent.shape == Node::Shape::kEntry) {
      if (const LeafValue* key = keyOf(parent, child)) {
        if (!(*key == *read)) {
          violationAt(depth + 1, child.Name,
                      "the key leaf holds " + LeafValueText(*read) + " but the entry's key is " + LeafValueText(*key));
        }
        // The entry already holds this value as its key, so a matching key leaf is no change and a
        // differing one has just been reported.
        return false;
      }
    }
    // Comes after reading the value and comparing it with the key, so a dry run reports the same
    // violations.
    if (dry()) return false;
    bool created = false;
    Node* leaf = ensureChild(depth, child, &created);
    // As in storeLeaf, Store must be evaluated before created, or a new leaf would stay without
    // its value.
    if (TreeAccess::Store(tree_, *leaf, *read) || created) {
      TreeAccess::SetStamp(*leaf, stamp_);
      return true;
    }
    return false;
  }

  // The entries of array into the list schema below frames_[depth].
  bool list(size_t depth, const SchemaNode& schema, std::string_view module, simdjson::dom::array array) {
    const auto keyLeaves = model_.KeyLeaves(schema);
    bool changed = false;
    Node* holder = nullptr;
    bool holderCreated = false;
    std::unordered_set<std::string> dryKeys;  // dry runs find repeated keys by their texts
    for (element item : array) {
      // The list frame is set anew for each item and gets the holder found so far, which is null
      // until an entry's keys have been read.
      push(depth, schema, Node::Shape::kList).node = holder;
      push(depth + 1, schema, Node::Shape::kEntry);
      if (item.type() != element_type::OBJECT) {
        violationAt(depth + 2, {}, "expected a JSON object for a list entry");
        continue;
      }
      simdjson::dom::object object = objectOf(item);
      // Members may come in any order, so the keys are gathered in a pass of their own before the
      // entry can be found. The members call below meets the key leaves again, checks their
      // qualifiers and finds them equal.
      if (!readKeys(depth, keyLeaves, object)) continue;
      Step& entry = frames_[depth + 2];
      bool repeated = false;
      if (!dry()) {
        // Made only once an entry has readable keys, so an array whose items all fail adds no list
        // node.
        if (holder == nullptr) holder = frames_[depth + 1].node = ensureChild(depth, schema, &holderCreated);
        bool created = false;
        entry.node = TreeAccess::EnsureEntry(tree_, *holder, entry.keys, stamp_, &created, true);
        // An entry this call already changed, met again, came twice in the array.
        repeated = !created && entry.node->stamp() == stamp_;
        // A new entry counts as a change by itself and stays even if its other members fail,
        // unlike a new container.
        changed |= created;
      } else {
        std::string text;
        // The zero byte after each key keeps neighbouring keys apart: without it, the keys "ab",
        // "c" and "a", "bc" would give the same text.
        for (const LeafValue& key : entry.keys) text.append(LeafValueText(key)).push_back('\0');
        repeated = !dryKeys.insert(std::move(text)).second;
      }
      // Only reported: the members of the repeated entry are still decoded, and outside a dry run
      // they merge into the same node.
      if (repeated) violationAt(depth + 3, {}, "a second entry with the same key");
      const bool entryChanged = members(depth + 2, object, module);
      // Read from frames_ again because members may have grown the vector and left the entry
      // reference dangling.
      Node* node = frames_[depth + 2].node;
      if (entryChanged && node != nullptr) TreeAccess::SetStamp(*node, stamp_);
      changed |= entryChanged;
    }
    changed |= holderCreated;
    // Done once after all entries are in, and also when nothing changed.
    if (holder != nullptr) TreeAccess::SortEntries(*holder);
    if (changed && holder != nullptr) TreeAccess::SetStamp(*holder, stamp_);
    return changed;
  }

  // The key values of an entry's object into frames_[depth + 2]; false after
  // a violation.
  bool readKeys(size_t depth, std::span<const SchemaNode* const> keyLeaves, simdjson::dom::object object) {
    // Each key makes its own scan of the object and takes the first member with its name, whatever
    // the qualifier. Keys are appended in the order of keyLeaves, the order keyOf indexes them by.
    // A missing or bad key is reported at the list, as the entry's frame is not fully keyed yet.
    for (const SchemaNode* keyLeaf : keyLeaves) {
      const std::string_view keyName = keyLeaf->Name;
      element keyValue;
      bool found = false;
      for (auto [member, value] : object) {
        if (sameName(StripPrefix(member), keyName)) {
          keyValue = value;
          found = true;
          break;
        }
      }
      if (!found) {
        violationAt(depth + 2, {}, "a list entry lacks its key " + std::string(keyName));
        return false;
      }
      base::Result<LeafValue> read = ReadLeafValue(model_, *keyLeaf, RawJsonValue(keyValue, ietf_));
      if (!read.ok()) {
        violationAt(depth + 2, keyName, read.error().message());
        return false;
      }
      frames_[depth + 2].keys.push_back(*read);
    }
    return true;
  }

  DataTree& tree_;
  const DataModel& model_;
  const DataDecodeOptions& options_;
  // Kept apart from options_.ietf, because DecodeUpdate sets the flavour by the value's encoding.
  bool ietf_;
  // Marks every node this call changes. list also uses it to tell an entry met twice in one array
  // from one that was there before.
  uint64_t stamp_;
  // The steps from the root to where decoding is; the first pathDepth_ came
  // from the path. Never shrunk, so that keys keep their capacity.
  std::vector<Step> frames_;
  size_t pathDepth_ = 0;
};

// One parser per thread, so its buffers are reused from call to call. The elements it hands out
// are valid only until its next parse, so a decode must be done before another starts on the same
// thread.
simdjson::dom::parser& threadParser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

Violations decodeJson(DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path, std::string_view json,
                      DecodeMode mode, const DataDecodeOptions& options, bool ietf) {
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(tree, prefix, path, false, steps)) {
    // The steps are of no use after a failed resolve, so the violation's path is put together from
    // prefix and path. A bad path is reported without parsing the JSON.
    gnmi::Path joined = prefix;
    for (const gnmi::PathElem& elem : path.elem()) *joined.add_elem() = elem;
    return {{PathText(joined), error.message()}};
  }
  simdjson::dom::parser& parser = threadParser();
  // The parser reads past the text's end; a large copy is written once from
  // end to end, so huge pages back it.
  const size_t padded = json.size() + simdjson::SIMDJSON_PADDING;
  Block copy = NewBlock(padded, padded);
  if (!copy) throw std::bad_alloc();
  std::memcpy(copy.get(), json.data(), json.size());
  std::memset(copy.get() + json.size(), 0, simdjson::SIMDJSON_PADDING);
  // Called for every text because it also sets the depth limit; deeper nesting then comes back
  // from parse as DEPTH_ERROR.
  if (auto error = parser.allocate(json.size(), kMaxJsonDepth); error != simdjson::SUCCESS) {
    return {{TreeAccess::PathTextOf(steps), std::string("the value cannot be parsed: ") + simdjson::error_message(error)}};
  }
  element root;
  // The false tells simdjson not to copy the text again, which is allowed only because the block
  // already has the padding behind it.
  if (auto error = parser.parse(copy.get(), json.size(), false).get(root); error != simdjson::SUCCESS) {
    const std::string reason = error == simdjson::DEPTH_ERROR
                                   ? "the JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels"
                                   : std::string("the value is not JSON: ") + simdjson::error_message(error);
    return {{TreeAccess::PathTextOf(steps), reason}};
  }
  Decoder decoder(tree, options, ietf);
  decoder.decodeAt(steps, root, mode);
  // violations is a member, not a local, so without the explicit move the return would copy it.
  return std::move(decoder.violations);
}

// The text of the result points into value or scratch, so both must stay alive and unchanged until
// the raw value has been read. scratch is filled only for decimals and bytes, which have no text
// of their own in the message.
RawValue scalarRaw(const gnmi::TypedValue& value, std::string& scratch) {
  RawValue raw{.fromText = true, .ietf = false};
  switch (value.value_case()) {
    case gnmi::TypedValue::kStringVal:
      raw.form = RawValue::Form::kString;
      raw.text = value.string_val();
      break;
    case gnmi::TypedValue::kAsciiVal:
      raw.form = RawValue::Form::kString;
      raw.text = value.ascii_val();
      break;
    case gnmi::TypedValue::kIntVal:
      raw.form = RawValue::Form::kSigned;
      raw.integer = value.int_val();
      break;
    case gnmi::TypedValue::kUintVal:
      raw.form = RawValue::Form::kUnsigned;
      raw.unsignedInteger = value.uint_val();
      break;
    case gnmi::TypedValue::kBoolVal:
      raw.form = RawValue::Form::kBool;
      raw.boolean = value.bool_val();
      break;
    case gnmi::TypedValue::kFloatVal:
      raw.form = RawValue::Form::kDouble;
      raw.number = value.float_val();
      break;
    case gnmi::TypedValue::kDecimalVal: {
      const int64_t digits = value.decimal_val().digits();
      const uint32_t precision = std::min<uint32_t>(value.decimal_val().precision(), 18);
      scratch = DecimalText(digits, static_cast<uint8_t>(precision));
      raw.form = RawValue::Form::kString;
      raw.text = scratch;
      break;
    }
    case gnmi::TypedValue::kBytesVal:
      scratch = base::Base64Encode(value.bytes_val());
      raw.form = RawValue::Form::kString;
      raw.text = scratch;
      break;
    default:
      break;
  }
  return raw;
}

}  // namespace

Violations DecodeJson(DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path, std::string_view json,
                      DecodeMode mode, const DataDecodeOptions& options) {
  return decodeJson(tree, prefix, path, json, mode, options, options.ietf);
}

Violations DecodeUpdate(DataTree& tree, const gnmi::Path& prefix, const gnmi::Update& update, DecodeMode mode,
                        const DataDecodeOptions& options) {
  gnmi::Path joined = prefix;
  for (const gnmi::PathElem& elem : update.path().elem()) *joined.add_elem() = elem;
  if (!update.has_val() || update.val().value_case() == gnmi::TypedValue::VALUE_NOT_SET) {
    return {{PathText(joined), "the device sent no value"}};
  }
  const gnmi::TypedValue& value = update.val();
  switch (value.value_case()) {
    case gnmi::TypedValue::kJsonIetfVal:
      return decodeJson(tree, prefix, update.path(), value.json_ietf_val(), mode, options, true);
    case gnmi::TypedValue::kJsonVal:
      return decodeJson(tree, prefix, update.path(), value.json_val(), mode, options, false);
    case gnmi::TypedValue::kAnyVal:
    case gnmi::TypedValue::kProtoBytes:
      return {{PathText(joined), "the value's encoding (protobuf) is not one the model's tree reads"}};
    default:
      break;
  }
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(tree, prefix, update.path(), false, steps)) {
    return {{PathText(joined), error.message()}};
  }
  std::vector<std::string> scratch;
  std::vector<RawValue> raws;
  const bool asList = value.value_case() == gnmi::TypedValue::kLeaflistVal;
  if (asList) {
    // Sized before the loop on purpose: growing the vector later could move its strings, and the
    // texts in raws that point into them would dangle.
    scratch.resize(value.leaflist_val().element_size());
    for (int i = 0; i < value.leaflist_val().element_size(); ++i) {
      raws.push_back(scalarRaw(value.leaflist_val().element(i), scratch[i]));
    }
  } else {
    scratch.resize(1);
    raws.push_back(scalarRaw(value, scratch[0]));
  }
  Decoder decoder(tree, options, false);
  decoder.scalarAt(steps, raws, asList, mode);
  return std::move(decoder.violations);
}

base::Result<LeafValue> ParseLeafValue(const DataModel& model, const SchemaNode& leaf, std::string_view text) {
  // The same form and flags scalarRaw gives a string value, so path keys and gNMI strings are read
  // by the same rules.
  RawValue raw{.form = RawValue::Form::kString, .text = text, .fromText = true, .ietf = false};
  return ReadLeafValue(model, leaf, raw);
}

}  // namespace yang
