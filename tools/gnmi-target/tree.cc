#include "tools/gnmi-target/tree.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>

namespace gnmitarget {

namespace {

// Splits "module:name" into its parts; module is "" when unqualified.
std::pair<std::string_view, std::string_view> splitQualified(std::string_view member) {
  size_t colon = member.find(':');
  if (colon == std::string_view::npos) return {{}, member};
  return {member.substr(0, colon), member.substr(colon + 1)};
}

bool isScalar(const simdjson::dom::element& element) {
  auto type = element.type();
  return type != simdjson::dom::element_type::ARRAY && type != simdjson::dom::element_type::OBJECT;
}

// The keys of the lists this simulator knows the model of; other lists' keys
// are whatever leaves their entries hold directly.
struct KnownList {
  std::string_view module, list, key;
};
constexpr KnownList kKnownLists[] = {
    {"openconfig-interfaces", "interface", "name"},
    {"openconfig-interfaces", "subinterface", "index"},
};

std::string_view knownKey(const Node& list) {
  for (const KnownList& known : kKnownLists)
    if (known.module == list.module && known.list == list.name) return known.key;
  return {};
}

// Keys in name order, so two entries with the same keys give the same text.
std::string entryText(const std::string& listPath, std::vector<const Node*> keys) {
  std::sort(keys.begin(), keys.end(), [](const Node* a, const Node* b) { return a->name.view() < b->name.view(); });
  std::string text = listPath;
  for (const Node* key : keys) text.append("[").append(key->name.view()).append("=").append(ScalarText(key->value)).append("]");
  return text;
}

// Refuses list entries without their key leaves and entries whose keys repeat
// an earlier entry's: either would make paths to them ambiguous. path is the
// node's path text; it is extended while walking and restored afterwards.
base::Error checkLists(const Node& node, std::string& path) {
  for (const auto& child : node.children) {
    size_t length = path.size();
    path.append("/").append(child->name.view());
    if (child->kind == Node::Kind::kList) {
      std::string_view key = knownKey(*child);
      std::set<std::string> seen;
      for (size_t i = 0; i < child->children.size(); ++i) {
        const Node& entry = *child->children[i];
        std::vector<const Node*> keys = EntryKeys(entry);
        bool hasKey = key.empty() ? !keys.empty() : entry.child(key) != nullptr && entry.child(key)->kind == Node::Kind::kLeaf;
        if (!hasKey)
          return base::InvalidArgumentError("list entry " + std::to_string(i + 1) + " of " + path + " has no key leaf" +
                                            (key.empty() ? "" : " \"" + std::string(key) + "\""));
        std::string text = entryText(path, keys);
        if (!seen.insert(text).second)
          return base::InvalidArgumentError("list entry " + text + " appears more than once");
        std::string entryPath = text;
        if (base::Error err = checkLists(entry, entryPath); err) return err;
      }
    } else if (child->kind == Node::Kind::kContainer) {
      if (base::Error err = checkLists(*child, path); err) return err;
    }
    path.resize(length);
  }
  return {};
}

}  // namespace

const Node* Node::child(std::string_view childName) const {
  for (const auto& node : children)
    if (node->name == childName) return node.get();
  return nullptr;
}

Node* Node::child(std::string_view childName) {
  return const_cast<Node*>(static_cast<const Node*>(this)->child(childName));
}

std::string ScalarText(const Scalar& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(uint64_t u) const { return std::to_string(u); }
    std::string operator()(double d) const {
      char buffer[32];
      auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
      return std::string(buffer, end);
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, value);
}

const Node* EntryKey(const Node& entry, std::string_view key) {
  for (const auto& node : entry.children)
    if (node->kind == Node::Kind::kLeaf && node->name == key) return node.get();
  return nullptr;
}

bool ScalarIs(const Scalar& value, std::string_view text) {
  const std::string* string = std::get_if<std::string>(&value);
  return string != nullptr ? *string == text : ScalarText(value) == text;
}

std::vector<const Node*> EntryKeys(const Node& entry) {
  std::vector<const Node*> keys;
  for (const auto& node : entry.children)
    if (node->kind == Node::Kind::kLeaf) keys.push_back(node.get());
  return keys;
}

// Builds nodes from simdjson's document; recursion is bounded by the parser's
// own depth limit.
class TreeBuilder {
 public:
  // qualifiedTop: members of the root must name their module, as in a whole document.
  TreeBuilder(Names& names, bool qualifiedTop) : names_(names), qualifiedTop_(qualifiedTop) {}

  base::Error members(const simdjson::dom::object& object, Node& parent) {
    for (auto [key, value] : object) {
      auto [module, name] = splitQualified(key);
      if (name.empty()) return base::InvalidArgumentError("empty member name " + std::string(key));
      if (qualifiedTop_ && module.empty() && parent.parent == nullptr)
        return base::InvalidArgumentError("top-level member \"" + std::string(key) + "\" is not module-qualified");
      auto node = std::make_unique<Node>();
      node->name = Intern(names_, name);
      node->module = module.empty() ? parent.module : Intern(names_, module);
      node->parent = &parent;
      node->changed = 1;
      if (base::Error err = fill(value, *node); err) return err;
      parent.children.push_back(std::move(node));
    }
    return {};
  }

  base::Error fill(const simdjson::dom::element& value, Node& node) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
      case Type::OBJECT:
        node.kind = Node::Kind::kContainer;
        return members(value.get_object().value_unsafe(), node);
      case Type::ARRAY:
        return array(value.get_array().value_unsafe(), node);
      default:
        node.kind = Node::Kind::kLeaf;
        node.value = scalar(value);
        return {};
    }
  }

 private:
  // An array is a list (of objects), a leaf-list (of scalars) or the empty
  // type's [null].
  base::Error array(const simdjson::dom::array& items, Node& node) {
    if (items.size() == 1 && items.at(0).value_unsafe().is_null()) {
      node.kind = Node::Kind::kLeaf;
      node.value = std::monostate{};
      return {};
    }
    bool objects = items.size() > 0 && items.at(0).value_unsafe().is_object();
    node.kind = objects || items.size() == 0 ? Node::Kind::kList : Node::Kind::kLeafList;
    for (simdjson::dom::element item : items) {
      if (objects != item.is_object() || (!objects && !isScalar(item)))
        return base::InvalidArgumentError("array \"" + node.name.str() + "\" mixes list entries and values");
      auto entry = std::make_unique<Node>();
      entry->name = node.name;
      entry->module = node.module;
      entry->parent = &node;
      entry->changed = 1;
      if (objects) {
        if (base::Error err = members(item.get_object().value_unsafe(), *entry); err) return err;
      } else {
        entry->kind = Node::Kind::kLeaf;
        entry->value = scalar(item);
      }
      node.children.push_back(std::move(entry));
    }
    return {};
  }

  static Scalar scalar(const simdjson::dom::element& value) {
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
      case Type::INT64: return value.get_int64().value_unsafe();
      case Type::UINT64: return value.get_uint64().value_unsafe();
      case Type::DOUBLE: return value.get_double().value_unsafe();
      case Type::BOOL: return value.get_bool().value_unsafe();
      case Type::STRING: return std::string(value.get_string().value_unsafe());
      default: return std::monostate{};
    }
  }

  Names& names_;
  bool qualifiedTop_;
};

base::Result<std::unique_ptr<ParsedValue>> ParseValue(std::string_view json, std::string_view name) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(json);
  simdjson::dom::element document;
  if (auto error = parser.parse(padded).get(document); error)
    return base::InvalidArgumentError(std::string("malformed JSON: ") + simdjson::error_message(error));
  auto value = std::make_unique<ParsedValue>();
  value->node.name = Intern(value->names, name);
  TreeBuilder builder(value->names, false);
  if (base::Error err = builder.fill(document, value->node); err) return err;
  return value;
}

base::Result<std::unique_ptr<Tree>> Tree::Parse(std::string_view json) {
  simdjson::dom::parser parser;
  simdjson::padded_string padded(json);
  simdjson::dom::element document;
  if (auto error = parser.parse(padded).get(document); error)
    return base::InvalidArgumentError(std::string("malformed JSON: ") + simdjson::error_message(error));
  if (!document.is_object()) return base::InvalidArgumentError("the document is not a JSON object");
  std::unique_ptr<Tree> tree(new Tree());
  tree->root_.changed = 1;
  TreeBuilder builder(tree->names_, true);
  if (base::Error err = builder.members(document.get_object().value_unsafe(), tree->root_); err) return err;
  std::string path;
  if (base::Error err = checkLists(tree->root_, path); err) return err;
  return tree;
}

std::vector<std::string_view> Tree::topModules() const {
  std::vector<std::string_view> modules;
  for (const auto& node : root_.children)
    if (std::find(modules.begin(), modules.end(), node->module) == modules.end()) modules.push_back(node->module);
  return modules;
}

void Tree::SetLeaf(Node& leaf, Scalar value) {
  if (leaf.value == value) return;
  leaf.value = std::move(value);
  markChanged(leaf);
}

std::unique_ptr<Tree> Tree::Empty() {
  std::unique_ptr<Tree> tree(new Tree());
  tree->root_.changed = 1;
  return tree;
}

Node& Tree::AddTopLevel(std::string_view module, std::string_view name, Node::Kind kind) {
  Node& added = AddChild(root_, name, kind);
  added.module = Intern(names_, module);
  return added;
}

Node& Tree::AddChild(Node& parent, std::string_view name, Node::Kind kind) {
  auto node = std::make_unique<Node>();
  node->kind = kind;
  node->name = Intern(names_, name);
  node->module = parent.module;
  node->parent = &parent;
  Node& added = *node;
  parent.children.push_back(std::move(node));
  markChanged(added);
  return added;
}

void Tree::markChanged(Node& node) {
  ++version_;
  for (Node* at = &node; at != nullptr; at = at->parent) at->changed = version_;
}

}  // namespace gnmitarget
