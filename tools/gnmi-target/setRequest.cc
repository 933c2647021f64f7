#include "tools/gnmi-target/setRequest.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <chrono>
#include <limits>
#include <unordered_set>

#include "tools/gnmi-target/edit.h"
#include "tools/gnmi-target/encode.h"
#include "tools/gnmi-target/modelCheck.h"
#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

namespace {

bool isEntry(const Node& node) { return node.parent != nullptr && node.parent->kind == Node::Kind::kList; }

bool isKeyLeaf(const Node& node) {
  if (node.kind != Node::Kind::kLeaf || node.parent == nullptr || !isEntry(*node.parent)) return false;
  std::vector<const Node*> keys = EntryKeys(*node.parent);
  return std::find(keys.begin(), keys.end(), &node) != keys.end();
}

std::string decimalText(const gnmi::Decimal64& decimal) {
  uint64_t magnitude = decimal.digits() < 0 ? 0 - static_cast<uint64_t>(decimal.digits())
                                            : static_cast<uint64_t>(decimal.digits());
  std::string digits = std::to_string(magnitude);
  size_t precision = std::min<size_t>(decimal.precision(), 19);
  std::string out = decimal.digits() < 0 ? "-" : "";
  if (precision == 0) return out.append(digits);
  if (digits.size() <= precision) out.append(precision + 1 - digits.size(), '0');
  out.append(digits);
  out.insert(out.size() - precision, 1, '.');
  return out;
}

// A scalar TypedValue as the tree holds leaves: 64-bit leaves as strings,
// as RFC 7951 writes them, other integers as int64 where they fit.
base::Result<Scalar> scalarOf(const gnmi::TypedValue& typed, std::string_view name) {
  switch (typed.value_case()) {
    case gnmi::TypedValue::kStringVal: return Scalar(typed.string_val());
    case gnmi::TypedValue::kBoolVal: return Scalar(typed.bool_val());
    case gnmi::TypedValue::kFloatVal:
      // JSON has no text for these, and every answer is JSON or typed from it.
      if (!std::isfinite(typed.float_val())) return base::InvalidArgumentError("a float value must be finite");
      return Scalar(static_cast<double>(typed.float_val()));
    case gnmi::TypedValue::kDecimalVal: return Scalar(decimalText(typed.decimal_val()));
    case gnmi::TypedValue::kIntVal:
      if (Is64BitLeaf(name)) return Scalar(std::to_string(typed.int_val()));
      return Scalar(typed.int_val());
    case gnmi::TypedValue::kUintVal:
      if (Is64BitLeaf(name)) return Scalar(std::to_string(typed.uint_val()));
      if (typed.uint_val() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return Scalar(static_cast<int64_t>(typed.uint_val()));
      return Scalar(typed.uint_val());
    default:
      return base::InvalidArgumentError(
          "a value of this type is not accepted; give json_ietf_val, json_val or a scalar");
  }
}

base::Result<std::unique_ptr<ParsedValue>> valueOf(const gnmi::TypedValue& typed, std::string_view name,
                                                   const Encodings& encodings) {
  auto json = [&](gnmi::Encoding encoding, const std::string& text) -> base::Result<std::unique_ptr<ParsedValue>> {
    if (base::Error err = encodings.Check(encoding); err) return err;
    return ParseValue(text, name);
  };
  if (typed.value_case() == gnmi::TypedValue::kJsonIetfVal) return json(gnmi::JSON_IETF, typed.json_ietf_val());
  if (typed.value_case() == gnmi::TypedValue::kJsonVal) return json(gnmi::JSON, typed.json_val());
  if (base::Error err = encodings.Check(gnmi::PROTO); err) return err;
  auto value = std::make_unique<ParsedValue>();
  value->node.name = Intern(value->names, {}, name);
  if (typed.value_case() != gnmi::TypedValue::kLeaflistVal) {
    auto scalar = scalarOf(typed, name);
    if (!scalar.ok()) return scalar.error();
    value->node.kind = Node::Kind::kLeaf;
    value->node.value = std::move(*scalar);
    return value;
  }
  value->node.kind = Node::Kind::kLeafList;
  for (const gnmi::TypedValue& element : typed.leaflist_val().element()) {
    auto scalar = scalarOf(element, name);
    if (!scalar.ok()) return scalar.error();
    auto item = std::make_unique<Node>();
    item->kind = Node::Kind::kLeaf;
    item->name = value->node.name;
    item->value = std::move(*scalar);
    value->node.children.push_back(std::move(item));
  }
  return value;
}

std::string_view shapeName(Node::Kind kind) {
  switch (kind) {
    case Node::Kind::kLeaf: return "a leaf takes a scalar";
    case Node::Kind::kLeafList: return "a leaf-list takes an array of scalars";
    case Node::Kind::kList: return "a list takes an array of objects";
    default: return "a container takes an object";
  }
}

// One request's operations on the tree, through one Edit.
class Setter {
 public:
  Setter(Edit& edit, const gnmi::Path& prefix, const Encodings& encodings)
      : edit_(edit), prefix_(prefix), encodings_(encodings) {}

  base::Error remove(const gnmi::Path& path) {
    Node* node = nullptr;
    if (base::Error err = walk(path, nullptr, node); err) return err;
    if (node == nullptr) return {};  // already absent
    if (isKeyLeaf(*node)) return base::InvalidArgumentError("a list entry's key leaf cannot be deleted");
    edit_.Remove(*node);
    return {};
  }

  // verdict: the catalogue's on this update, which counts once the tree took it.
  base::Error write(const gnmi::Update& update, bool replace, const base::Error& verdict) {
    auto requested = RequestElems(prefix_, update.path());
    if (!requested.ok()) return requested.error();
    std::string_view name = requested->empty() ? "" : SplitName(requested->back().name()).second;
    auto value = valueOf(update.val(), name, encodings_);
    if (!value.ok()) return value.error();
    Node* node = nullptr;
    if (base::Error err = walk(update.path(), &(*value)->node, node); err) return err;
    if (base::Error err = apply(*node, (*value)->node, replace); err) return err;
    return verdict;
  }

 private:
  // The node path names, or nullptr when it is absent and value is null;
  // with a value, missing nodes on the way are created, the last one in the
  // value's shape.
  base::Error walk(const gnmi::Path& path, const Node* value, Node*& found) {
    auto requested = RequestElems(prefix_, path);
    if (!requested.ok()) return requested.error();
    const std::vector<gnmi::PathElem>& elems = *requested;
    if (elems.empty()) return base::InvalidArgumentError("Set takes paths below the root");
    Node& root = edit_.tree().root();
    auto origin = OriginModule(root, path.origin().empty() ? prefix_.origin() : path.origin());
    if (!origin.ok()) return origin.error();

    Node* at = &root;
    for (size_t i = 0; i < elems.size(); ++i) {
      const gnmi::PathElem& elem = elems[i];
      bool last = i + 1 == elems.size();
      auto [module, name] = SplitName(elem.name());
      if (name == "*") return base::InvalidArgumentError("Set paths name one node; \"*\" is not allowed");
      std::string_view wanted = at == &root && module.empty() ? *origin : module;
      Node* child = nullptr;
      for (auto& candidate : at->children)
        if (candidate->name == name && (wanted.empty() || candidate->module() == wanted)) child = candidate.get();
      if (child == nullptr) {
        if (value == nullptr) return {};
        if (at == &root) {
          // A top-level member deleted earlier comes back as the tree first
          // had it; one the tree never had, as the catalogue has it.
          const TopLevel* top = edit_.tree().FindTopLevel(wanted, name);
          std::string_view catalogued = top == nullptr ? CatalogueTopModule(wanted, name) : std::string_view();
          if (top == nullptr && catalogued.empty()) return base::NotFoundError("no model holds " + Quoted(elem.name()));
          child = top != nullptr ? &edit_.AddChild(root, name, top->kind, top->module())
                                 : &edit_.AddChild(root, name, Node::Kind::kContainer, catalogued);
        } else {
          Node::Kind kind = elem.key_size() > 0 ? Node::Kind::kList : last ? value->kind : Node::Kind::kContainer;
          child = &edit_.AddChild(*at, name, kind, module);
        }
      }
      if (child->kind == Node::Kind::kList && elem.key_size() > 0) {
        auto entry = findEntry(*child, elem, value != nullptr);
        if (!entry.ok()) return entry.error();
        if (*entry == nullptr) return {};
        at = *entry;
        continue;
      }
      if (elem.key_size() > 0)
        return base::InvalidArgumentError(Quoted(elem.name()) + " is not a list; it takes no keys");
      if (!last && child->kind != Node::Kind::kContainer)
        return base::InvalidArgumentError(
            Quoted(elem.name()) + " is a " +
            (child->kind == Node::Kind::kList ? "list; name an entry with its keys" : "leaf"));
      at = child;
    }
    found = at;
    return {};
  }

  // The entry of list whose keys elem gives, found through the list's index;
  // created with its key leaves when create, else nullptr when absent.
  base::Result<Node*> findEntry(Node& list, const gnmi::PathElem& elem, bool create) {
    std::vector<std::pair<std::string_view, std::string_view>> keys;
    for (const auto& [key, text] : elem.key()) {
      if (text == "*") return base::InvalidArgumentError("Set paths name one node; \"*\" is not allowed");
      keys.emplace_back(key, text);
    }
    const auto& index = edit_.tree().EntryIndex(list);
    if (auto found = index.find(KeyText(keys)); found != index.end()) return found->second;
    const Node* sample = list.children.empty() ? nullptr : list.children.front().get();
    if (sample != nullptr) {
      for (const auto& [keyName, text] : keys)
        if (EntryKey(*sample, keyName) == nullptr)
          return base::InvalidArgumentError("list " + Quoted(list.name) + " has no key " + Quoted(keyName));
      // A path naming some of the entries' keys: the first entry they fit.
      if (EntryKeys(*sample).size() != keys.size())
        for (auto& entry : list.children)
          if (std::all_of(keys.begin(), keys.end(), [&](const auto& key) {
                const Node* leaf = EntryKey(*entry, key.first);
                return leaf != nullptr && ScalarIs(leaf->value, key.second);
              }))
            return entry.get();
    }
    if (!create) return static_cast<Node*>(nullptr);
    std::vector<std::string_view> names;
    for (const auto& key : keys) names.push_back(key.first);
    if (base::Error err = checkKeyNames(list, names); err) return err;
    std::vector<std::pair<std::string_view, Scalar>> typed;
    for (const auto& [keyName, text] : keys) {
      // A new key takes the type its siblings' keys have: integers stay integers.
      const Node* like = sample == nullptr ? nullptr : sample->child(keyName);
      int64_t number = 0;
      auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      bool integer = like != nullptr && std::holds_alternative<int64_t>(like->value) && error == std::errc() &&
                     end == text.data() + text.size();
      typed.emplace_back(keyName, integer ? Scalar(number) : Scalar(std::string(text)));
    }
    return &edit_.AddEntry(list, typed);
  }

  base::Error apply(Node& at, const Node& value, bool replace) {
    bool emptyArray = value.kind == Node::Kind::kList && value.children.empty();
    if (at.kind != value.kind && !(emptyArray && at.kind == Node::Kind::kLeafList))
      return base::InvalidArgumentError("the value has the wrong shape: " + std::string(shapeName(at.kind)));
    switch (at.kind) {
      case Node::Kind::kLeaf:
        // An entry's keys are what its path and its list's index name it by.
        if (isKeyLeaf(at) && ScalarText(value.value) != ScalarText(at.value))
          return base::InvalidArgumentError("key " + Quoted(at.name) + " in the value disagrees with the path");
        edit_.SetLeaf(at, value.value);
        return {};
      case Node::Kind::kLeafList:
        return items(at, value);
      case Node::Kind::kList:
        return entries(at, value, replace);
      case Node::Kind::kContainer:
        return members(at, value, replace);
    }
    return {};
  }

  base::Error items(Node& leafList, const Node& value) {
    bool same = leafList.children.size() == value.children.size() &&
                std::equal(leafList.children.begin(), leafList.children.end(), value.children.begin(),
                           [](const auto& a, const auto& b) { return a->value == b->value; });
    if (same) return {};
    edit_.RemoveChildren(leafList, [](const Node&) { return true; }, false);
    for (const auto& item : value.children)
      edit_.SetLeaf(edit_.AddChild(leafList, leafList.name, Node::Kind::kLeaf), item->value);
    return {};
  }

  base::Error members(Node& at, const Node& value, bool replace) {
    bool entry = isEntry(at);
    for (const auto& member : value.children) {
      Node* child = at.child(member->name);
      if (entry && child != nullptr && isKeyLeaf(*child)) {
        if (member->kind != Node::Kind::kLeaf || ScalarText(member->value) != ScalarText(child->value))
          return base::InvalidArgumentError("key " + Quoted(member->name) + " in the value disagrees with the path");
        continue;
      }
      if (child == nullptr) child = &edit_.AddChild(at, member->name, member->kind, member->module());
      if (base::Error err = apply(*child, *member, replace); err) return err;
    }
    if (replace)
      edit_.RemoveChildren(
          at, [&](const Node& child) { return value.child(child.name) == nullptr && !(entry && isKeyLeaf(child)); },
          true);
    return {};
  }

  // A new entry's key names must be its list's: the model's for a list whose
  // model is known, else those of the entries it has.
  static base::Error checkKeyNames(const Node& list, std::vector<std::string_view> names) {
    std::vector<std::string_view> wanted;
    if (std::string_view known = KnownListKey(list); !known.empty()) wanted.push_back(known);
    else if (!list.children.empty())
      for (const Node* key : EntryKeys(*list.children.front())) wanted.push_back(key->name.view());
    if (wanted.empty()) return {};
    std::sort(names.begin(), names.end());
    std::sort(wanted.begin(), wanted.end());
    if (names == wanted) return {};
    std::string text;
    for (std::string_view name : wanted) text.append(text.empty() ? "" : ", ").append(Quoted(name));
    return base::InvalidArgumentError("the entries of list " + Quoted(list.name) + " are keyed by " + text);
  }

  // Entries are matched by their keys through the list's index, so a value
  // costs what its entries cost, whatever the list's length.
  base::Error entries(Node& list, const Node& value, bool replace) {
    std::vector<std::string_view> keyNames;
    std::unordered_set<const Node*> kept;
    for (size_t i = 0; i < value.children.size(); ++i) {
      const Node& wanted = *value.children[i];
      std::vector<const Node*> keys = EntryKeys(wanted);
      if (keys.empty())
        return base::InvalidArgumentError("entry " + std::to_string(i + 1) + " of the value has no key leaf");
      std::vector<std::string_view> names;
      for (const Node* key : keys) names.push_back(key->name.view());
      if (i == 0) {
        keyNames = names;
        if (base::Error err = checkKeyNames(list, names); err) return err;
      } else if (names != keyNames) {
        return base::InvalidArgumentError("entry " + std::to_string(i + 1) +
                                          " of the value has other keys than the first");
      }
      const auto& index = edit_.tree().EntryIndex(list);
      auto found = index.find(EntryKeyText(wanted));
      Node* entry = found != index.end() ? found->second : nullptr;
      if (entry == nullptr) {
        std::vector<std::pair<std::string_view, Scalar>> typed;
        for (const Node* key : keys) typed.emplace_back(key->name.view(), key->value);
        entry = &edit_.AddEntry(list, typed);
      }
      if (base::Error err = members(*entry, wanted, replace); err) return err;
      kept.insert(entry);
    }
    if (replace) edit_.RemoveChildren(list, [&](const Node& entry) { return kept.count(&entry) == 0; }, true);
    return {};
  }

  Edit& edit_;
  const gnmi::Path& prefix_;
  const Encodings& encodings_;
};

base::Error failed(std::string_view operation, const gnmi::Path& path, const base::Error& err) {
  return base::Error::New(std::string(operation) + " " + PathText(path) + ": " + err.message(), err.code());
}

}  // namespace

base::Result<gnmi::SetResponse> ApplySet(Tree& tree, const gnmi::SetRequest& request, const Encodings& encodings,
                                         const std::vector<base::Error>& verdicts) {
  gnmi::SetResponse response;
  Edit edit(tree);
  Setter setter(edit, request.prefix(), encodings);
  auto result = [&](const gnmi::Path& path, gnmi::UpdateResult::Operation op) {
    gnmi::UpdateResult* added = response.add_response();
    *added->mutable_path() = path;
    added->set_op(op);
  };
  for (const gnmi::Path& path : request.delete_()) {
    if (base::Error err = setter.remove(path); err) return failed("delete", path, err);
    result(path, gnmi::UpdateResult::DELETE);
  }
  size_t written = 0;
  for (bool replace : {true, false}) {
    for (const gnmi::Update& update : replace ? request.replace() : request.update()) {
      const base::Error& verdict = written < verdicts.size() ? verdicts[written] : base::Error();
      ++written;
      if (base::Error err = setter.write(update, replace, verdict); err)
        return failed(replace ? "replace" : "update", update.path(), err);
      result(update.path(), replace ? gnmi::UpdateResult::REPLACE : gnmi::UpdateResult::UPDATE);
    }
  }
  edit.Commit();
  *response.mutable_prefix() = request.prefix();
  response.set_timestamp(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  return response;
}

}  // namespace gnmitarget
