// Paths of a data tree: resolving gNMI paths into steps, and naming nodes.
#include <algorithm>

#include "platform/yang/dataDecode.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/dataTree.h"
#include "platform/yang/internal/treeAccess.h"

namespace yang {

namespace {

// The comparison is exact, so any other spelling, such as "OpenConfig", is refused by Resolve.
bool knownOrigin(const std::string& origin) { return origin.empty() || origin == "openconfig"; }

// An unescaped closing bracket would end a [name=value] text too early, so it gets a backslash,
// and so does the backslash itself: a]b\c becomes a\]b\\c.
std::string escapeKey(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\' || c == ']') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

void appendElemText(std::string& text, const gnmi::PathElem& elem) {
  text.append("/").append(elem.name());
  // Protobuf maps iterate in no fixed order, so the keys are copied and sorted by name to give one
  // path the same text every time: b=2 and a=1 give [a=1][b=2].
  std::vector<std::pair<std::string, std::string>> keys(elem.key().begin(), elem.key().end());
  std::sort(keys.begin(), keys.end());
  for (const auto& [name, value] : keys) text.append("[").append(name).append("=").append(escapeKey(value)).append("]");
}

// The text of elems so far, for errors met while resolving.
std::string elemsText(const gnmi::Path& prefix, const gnmi::Path& path, int upTo) {
  std::string text;
  int at = 0;
  for (const gnmi::Path* part : {&prefix, &path}) {
    for (const gnmi::PathElem& elem : part->elem()) {
      // upTo counts across prefix and path together and its own element is included: with upTo 1,
      // elements 0 and 1 are appended and the third ends the walk.
      if (at++ > upTo) return text;
      appendElemText(text, elem);
    }
  }
  return text.empty() ? "/" : text;
}

}  // namespace

// Works without a schema, so keys come out sorted by name, while PathTextOf writes them in
// KeyNames order. Texts of entries with several keys can therefore differ between the two; compare
// only texts made by the same function.
std::string PathText(const gnmi::Path& path) {
  std::string text;
  for (const gnmi::PathElem& elem : path.elem()) appendElemText(text, elem);
  return text.empty() ? "/" : text;
}

// Follows schema and data side by side through prefix and then path. Each element adds a step, and
// a list element with all its keys given adds a second one of shape kEntry. Data that does not
// exist is no error: the step's node stays null, for Materialize to fill. After an error, steps
// may hold only the part resolved so far.
base::Error TreeAccess::Resolve(const DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path,
                                bool allowWildcards, std::vector<Step>& steps) {
  if (!knownOrigin(prefix.origin()) || !knownOrigin(path.origin())) {
    const std::string& origin = knownOrigin(prefix.origin()) ? path.origin() : prefix.origin();
    return base::InvalidArgumentError("the origin \"" + origin + "\" is not the model's (\"\" or \"openconfig\")");
  }
  const DataModel& model = tree.model();
  steps.clear();
  // Step 0 is the root and stands for no path element, which is why the loops over steps start at
  // 1 and FindAll cuts it off.
  steps.push_back({&model.root(), tree.root_, Node::Shape::kContainer, {}, false});
  int index = -1;
  for (const gnmi::Path* part : {&prefix, &path}) {
    for (const gnmi::PathElem& elem : part->elem()) {
      ++index;
      // This reference points into steps, so it must not be used after the push_back below, which
      // may move the elements.
      const Step& at = steps.back();
      auto where = [&] { return elemsText(prefix, path, index); };
      if (at.shape == Node::Shape::kList || at.shape == Node::Shape::kLeaf || at.shape == Node::Shape::kLeafList ||
          at.wildcard) {
        // A list without keys may end a path even when wildcards are not allowed; only going below
        // it needs one particular entry.
        if (at.shape == Node::Shape::kList && !allowWildcards) {
          return base::InvalidArgumentError(where() + ": the list " + std::string(at.schema->Name) +
                                            " needs its keys before a node below it");
        }
        if (at.shape == Node::Shape::kLeaf || at.shape == Node::Shape::kLeafList) {
          return base::NotFoundError(where() + ": nothing lies below the leaf " + std::string(at.schema->Name));
        }
      }
      std::string_view module;
      const std::string_view name = StripPrefix(elem.name(), &module);
      const SchemaNode* child = at.schema->Child(name);
      if (child == nullptr || (child->Kind != NodeKind::kDirectory && child->Kind != NodeKind::kLeaf)) {
        return base::NotFoundError(where() + ": no such node in the model");
      }
      if (!module.empty() && module != model.ModuleOf(*child)) {
        return base::NotFoundError(where() + ": the node belongs to module " + std::string(model.ModuleOf(*child)) +
                                   ", not " + std::string(module));
      }
      // Below a wildcard there is no single data node, so from there on only the schema is
      // followed and the nodes stay null.
      Node* parentNode = at.wildcard ? nullptr : at.node;
      Step step{child, nullptr, Node::Shape::kContainer, {}, false};
      if (child->IsList()) {
        step.shape = Node::Shape::kList;
      } else if (child->IsLeafList()) {
        step.shape = Node::Shape::kLeafList;
      } else if (child->IsLeaf()) {
        step.shape = Node::Shape::kLeaf;
      }
      if (!child->IsList() && elem.key_size() > 0) {
        return base::InvalidArgumentError(where() + ": only list elements take keys");
      }
      if (parentNode != nullptr) step.node = FindChild(*parentNode, *child);
      steps.push_back(step);
      // Without keys the element stays a single kList step. In matchSteps it yields the list node
      // itself when it is last, and each entry in turn when more steps follow.
      if (!child->IsList() || elem.key_size() == 0) continue;
      Step entry{child, nullptr, Node::Shape::kEntry, {}, false};
      const std::vector<std::string_view> names = KeyNames(*child);
      // Unknown names are looked for first, so a misspelt key is reported as such and not as a
      // missing one.
      for (const auto& [keyName, keyText] : elem.key()) {
        if (std::find(names.begin(), names.end(), keyName) == names.end()) {
          return base::InvalidArgumentError(where() + ": " + keyName + " is not a key of the list");
        }
      }
      // Keys are gathered in KeyNames order, not in the map's, because they are later compared by
      // position.
      for (std::string_view keyName : names) {
        auto given = elem.key().find(std::string(keyName));
        // Where wildcards are allowed, a key left out means the same as "*".
        if (given == elem.key().end() || given->second == "*") {
          if (!allowWildcards) {
            return base::InvalidArgumentError(where() + ": the key " + std::string(keyName) + " is missing");
          }
          entry.wildcard = true;
          entry.keys.push_back(LeafValue{});  // matches any value
          continue;
        }
        const SchemaNode* keyLeaf = child->Child(keyName);
        if (keyLeaf == nullptr) return base::InvalidArgumentError(where() + ": the model has no key leaf " + std::string(keyName));
        base::Result<LeafValue> value = ParseLeafValue(model, *keyLeaf, given->second);
        if (!value.ok()) {
          return base::InvalidArgumentError(where() + ": the key " + std::string(keyName) + ": " + value.error().message());
        }
        entry.keys.push_back(*value);
      }
      // The pattern goes onto the list's own step and no kEntry step follows. For a list keyed by
      // a and b, [a=1] leaves keys holding 1 and an empty value, which matchSteps uses as a
      // filter.
      if (entry.wildcard) {
        steps.back().wildcard = true;
        steps.back().keys = std::move(entry.keys);
        continue;
      }
      // The entry step is added even when the list or the entry does not exist yet, so its keys
      // are at hand for creating it.
      if (steps.back().node != nullptr) entry.node = FindEntry(*steps.back().node, entry.keys);
      steps.push_back(std::move(entry));
    }
  }
  return {};
}

namespace {

// An empty pattern lets every entry through, as a list named without keys requires. keys is
// scratch space lent by the caller.
bool matchesKeys(const Node& entry, std::span<const LeafValue> pattern, std::vector<LeafValue>& keys) {
  TreeAccess::EntryKeys(entry, keys);
  for (size_t i = 0; i < pattern.size() && i < keys.size(); ++i) {
    if (pattern[i].kind != TypeKind::kNone && !(pattern[i] == keys[i])) return false;
  }
  return true;
}

void setKeys(gnmi::Path& path, const Node& entry) {
  // Sibling entries share one path element, so the previous entry's keys are dropped first.
  // AddElem then finds the list's name in place and only fills in the keys.
  path.mutable_elem(path.elem_size() - 1)->clear_key();
  TreeAccess::AddElem(path, entry);
}

// Every node below node matching steps[at...], in tree order.
void matchSteps(std::span<const Step> steps, size_t at, const Node& node, gnmi::Path& path,
                const std::function<void(const gnmi::Path&, const Node&)>& fn) {
  if (at == steps.size()) return fn(path, node);
  const Step& step = steps[at];
  const Node* child = TreeAccess::FindChild(node, *step.schema);
  // Returning before add_elem keeps the path balanced, since nothing has been added that would
  // need removing.
  if (child == nullptr) return;
  path.add_elem()->set_name(std::string(step.schema->Name));
  // The list step and its entry step describe one path element, so both are consumed here and the
  // match goes on at at + 2.
  if (step.shape == Node::Shape::kList && at + 1 < steps.size() && steps[at + 1].shape == Node::Shape::kEntry) {
    if (const Node* entry = TreeAccess::FindEntry(*child, steps[at + 1].keys)) {
      setKeys(path, *entry);
      matchSteps(steps, at + 2, *entry, path, fn);
    }
  } else if (step.shape == Node::Shape::kList && (step.wildcard || at + 1 < steps.size())) {
    std::vector<LeafValue> keys;
    for (const Node& entry : child->children()) {
      if (!matchesKeys(entry, step.keys, keys)) continue;
      setKeys(path, entry);
      matchSteps(steps, at + 1, entry, path, fn);
    }
  } else {
    matchSteps(steps, at + 1, *child, path, fn);
  }
  // Takes back this call's element, so the caller's next sibling starts from the same path.
  path.mutable_elem()->RemoveLast();
}

}  // namespace

// Paths given to fn start at the root, include the prefix and carry schema names without module
// qualifiers. The path object is reused during the walk, so fn must copy it to keep it. When
// nothing matches, fn is not called and no error is returned.
base::Error DataTree::FindAll(const gnmi::Path& prefix, const gnmi::Path& path,
                              const std::function<void(const gnmi::Path&, const Node&)>& fn) const {
  std::vector<Step> steps;
  if (base::Error error = TreeAccess::Resolve(*this, prefix, path, true, steps)) return error;
  gnmi::Path current;
  matchSteps(std::span<const Step>(steps).subspan(1), 0, *root_, current, fn);
  return {};
}

// Expects steps resolved without wildcards, since a wildcard list has no entry step to create.
// Going front to back matters: each new node hangs from the node of the step before, which is set
// by then.
void TreeAccess::Materialize(DataTree& tree, std::vector<Step>& steps, uint64_t stamp) {
  for (size_t i = 1; i < steps.size(); ++i) {
    Step& step = steps[i];
    if (step.node != nullptr) continue;
    bool created = false;
    if (step.shape == Node::Shape::kEntry) {
      step.node = EnsureEntry(tree, *steps[i - 1].node, step.keys, stamp, &created);
    } else {
      step.node = EnsureChild(tree, *steps[i - 1].node, *step.schema, stamp, &created);
    }
  }
}

void TreeAccess::AddElem(gnmi::Path& path, const Node& node) {
  // An entry adds its keys to the last element when that already names its list, and otherwise
  // appends an element of its own. Adding a list and then its entry thus gives one element, not
  // two.
  if (node.shape() != Node::Shape::kEntry || path.elem_size() == 0 ||
      path.elem(path.elem_size() - 1).name() != node.schema().Name) {
    path.add_elem()->set_name(std::string(node.schema().Name));
  }
  if (node.shape() != Node::Shape::kEntry) return;
  gnmi::PathElem& elem = *path.mutable_elem(path.elem_size() - 1);
  std::vector<LeafValue> keys;
  EntryKeys(node, keys);
  const std::vector<std::string_view> names = KeyNames(node.schema());
  for (size_t i = 0; i < names.size() && i < keys.size(); ++i) {
    (*elem.mutable_key())[std::string(names[i])] = LeafValueText(keys[i]);
  }
}

// Needs no data nodes, so it also works on steps whose nodes are null. An entry step writes into
// the element its list step has just added and so must come directly after it.
gnmi::Path TreeAccess::PathOf(std::span<const Step> steps) {
  gnmi::Path path;
  for (size_t i = 1; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.shape == Node::Shape::kEntry) {
      gnmi::PathElem& elem = *path.mutable_elem(path.elem_size() - 1);
      const std::vector<std::string_view> names = KeyNames(*step.schema);
      for (size_t k = 0; k < names.size() && k < step.keys.size(); ++k) {
        (*elem.mutable_key())[std::string(names[k])] = LeafValueText(step.keys[k]);
      }
    } else {
      path.add_elem()->set_name(std::string(step.schema->Name));
    }
  }
  return path;
}

// Since an entry adds only its bracketed keys, a list step and its entry step join into one part,
// such as /name[key=value].
std::string TreeAccess::PathTextOf(std::span<const Step> steps) {
  std::string text;
  for (size_t i = 1; i < steps.size(); ++i) {
    const Step& step = steps[i];
    if (step.shape == Node::Shape::kEntry) {
      const std::vector<std::string_view> names = KeyNames(*step.schema);
      for (size_t k = 0; k < names.size() && k < step.keys.size(); ++k) {
        text.append("[").append(names[k]).append("=").append(escapeKey(LeafValueText(step.keys[k]))).append("]");
      }
    } else {
      text.append("/").append(step.schema->Name);
    }
  }
  return text.empty() ? "/" : text;
}

}  // namespace yang
