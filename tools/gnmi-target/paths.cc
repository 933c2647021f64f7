/*
 * Turns the paths of a request into nodes of a data tree, and paths and names into short message
 * texts. Resolve has RequestElems join, check and normalise the elements, has OriginModule read
 * the origin, and hands both to a Resolver, which descends recursively from the root. The descent
 * shares one gnmi::Path: each level adds its element before going down and removes it on the way
 * back, so a match must copy the path when it is found. A name or key value that matches nothing
 * is no error during the descent; Resolve reports NotFound only when the whole walk found nothing.
 */
#include "tools/gnmi-target/paths.h"

#include <algorithm>

#include "platform/yang/dataDecode.h"
#include "tools/gnmi-target/catalogue.h"

namespace gnmitarget {

namespace {

// Parses an older `element` text: a name followed by any number of [key=value].
base::Result<gnmi::PathElem> parseElementText(const std::string& text) {
  // For "interface[name=eth0]" bracket is 9, equals 14 and close 19: the name is "interface", the
  // key "name" has the value "eth0", and the next bracket, 20, is the text's size, which ends the
  // loop. Without a bracket, substr takes the whole text as the name.
  gnmi::PathElem elem;
  size_t bracket = text.find('[');
  elem.set_name(text.substr(0, bracket));
  while (bracket != std::string::npos && bracket < text.size()) {
    size_t equals = text.find('=', bracket);
    size_t close = text.find(']', bracket);
    // After a key, bracket is the place just past its "]", so "a[k=v]x" fails on the first test.
    // The last test refuses "[k][x=y]", where the first "=" belongs to a later bracket.
    if (text[bracket] != '[' || equals == std::string::npos || close == std::string::npos || equals > close)
      return base::InvalidArgumentError("malformed path element " + Quoted(text));
    (*elem.mutable_key())[text.substr(bracket + 1, equals - bracket - 1)] = text.substr(equals + 1, close - equals - 1);
    // A key given twice keeps its last value, since the map entry is overwritten.
    bracket = close + 1;
  }
  return elem;
}

// Clients still send the deprecated `element` texts, some of them alone.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
base::Error appendElems(const gnmi::Path& path, std::vector<gnmi::PathElem>& elems) {
  // The older texts count only when elem is empty. Prefix and path come here separately, so one
  // may use the old form and the other the new; a path with neither adds nothing.
  if (path.elem_size() > 0 || path.element_size() == 0) {
    elems.insert(elems.end(), path.elem().begin(), path.elem().end());
    return {};
  }
  for (const std::string& text : path.element()) {
    auto elem = parseElementText(text);
    if (!elem.ok()) return elem.error();
    elems.push_back(std::move(*elem));
  }
  return {};
}
#pragma GCC diagnostic pop

base::Error checkElems(const std::vector<gnmi::PathElem>& elems) {
  // Runs on the joined elements: a prefix of 40 and a path of 30 are refused together, though each
  // alone would pass.
  if (elems.size() > kMaxPathElems)
    return base::InvalidArgumentError("the path has " + std::to_string(elems.size()) + " elements; at most " +
                                      std::to_string(kMaxPathElems));
  for (size_t i = 0; i < elems.size(); ++i) {
    const gnmi::PathElem& elem = elems[i];
    // Tests the part after the colon, so a module with nothing behind it, such as
    // "openconfig-interfaces:", is refused too.
    if (SplitName(elem.name()).second.empty())
      return base::InvalidArgumentError("path element " + std::to_string(i + 1) + " has no name");
    // gNMI's wildcard for any number of levels. Resolver uses up one element per level and could
    // not follow it.
    if (elem.name() == "...") return base::InvalidArgumentError("path element \"...\" is not supported");
    for (const auto& [key, value] : elem.key())
      if (key.empty() || value.empty())
        return base::InvalidArgumentError("path element " + Quoted(elem.name()) +
                                          " has a key with an empty name or value");
  }
  return {};
}

// Writes key values as the tree's paths do ("BGP" of an identity key as
// "openconfig-policy-types:BGP", "010" of a number as "10"), so that
// requested paths compare with concrete ones as texts. Stops at a "*" name
// or a name the model lacks; keys it cannot read stay as they are.
void canonicalKeys(std::vector<gnmi::PathElem>& elems) {
  const yang::DataModel& model = Catalogue();
  const yang::SchemaNode* at = &model.root();
  for (gnmi::PathElem& elem : elems) {
    // The module part is ignored here; Resolver.step compares it later.
    at = at->Child(SplitName(elem.name()).second);
    if (at == nullptr) return;
    for (auto& [key, text] : *elem.mutable_key()) {
      // Outside a list leaf stays null and the key is left alone; whether keys are allowed there
      // is decided by Resolver.step.
      const yang::SchemaNode* leaf = at->IsList() ? at->Child(key) : nullptr;
      if (leaf == nullptr || text == "*") continue;
      // A value that does not parse keeps its text. Resolver.entries parses it again, fails again
      // and selects no entry.
      if (auto value = yang::ParseLeafValue(model, *leaf, text); value.ok()) text = yang::LeafValueText(*value);
    }
  }
}

// The key values of a list entry, in "Key" order: its first children.
void entryKeys(const yang::Node& entry, size_t count, std::vector<yang::LeafValue>& keys) {
  keys.clear();
  for (const yang::Node& child : entry.children()) {
    if (keys.size() == count) break;
    keys.push_back(child.value());
  }
}

// Walks the requested elements down the tree, one element per level, so the
// depth is bounded by the schema's.
class Resolver {
 public:
  Resolver(const yang::DataTree& tree, const std::vector<gnmi::PathElem>& elems, std::string_view origin)
      : tree_(tree), model_(tree.model()), elems_(elems), origin_(origin) {}

  base::Error walk(const yang::Node& node, size_t index, gnmi::Path& path) {
    // index counts the elements used up so far. With no elements at all the root itself is the
    // match, with an empty path.
    if (index == elems_.size()) {
      matches_.push_back({&node, path});
      return {};
    }
    const gnmi::PathElem& elem = elems_[index];
    auto [module, name] = SplitName(elem.name());
    if (name != "*") {
      const yang::Node* child = node.Child(name);
      // A missing child gives a success without a match, so other branches of a wildcard go on.
      return child == nullptr ? base::Error() : step(*child, elem, module, index, path, false);
    }
    // anyName is true here, which makes step pass over children that do not fit instead of failing
    // the request.
    for (const yang::Node& child : node.children())
      if (base::Error err = step(child, elem, module, index, path, true); err) return err;
    return {};
  }

  // Empties the resolver, so call it once, after walk.
  std::vector<Match> take() { return std::move(matches_); }

 private:
  base::Error step(const yang::Node& child, const gnmi::PathElem& elem, std::string_view module, size_t index,
                   gnmi::Path& path, bool anyName) {
    std::string_view childModule = model_.ModuleOf(child.schema());
    if (!module.empty() && childModule != module) return {};
    // The origin restricts the top level alone; further down, nodes of other modules may sit
    // inside that module's containers.
    if (index == 0 && !origin_.empty() && childModule != origin_) return {};
    // A list and its entry share one path element, so index does not advance until visit.
    if (child.shape() == yang::Node::Shape::kList) return entries(child, elem, index, path);
    if (elem.key_size() > 0) {
      // "*" with keys may still fit a sibling that is a list, so a child that takes no keys is
      // skipped rather than reported.
      if (anyName) return {};
      return base::InvalidArgumentError(Quoted(elem.name()) + " is not a list; it takes no keys");
    }
    path.add_elem()->set_name(std::string(child.schema().Name));
    base::Error err = walk(child, index + 1, path);
    // Done on an error as well, so path is again what the caller passed in.
    path.mutable_elem()->RemoveLast();
    return err;
  }

  // The entries of list whose keys elem's keys select ("*" or left out: any).
  base::Error entries(const yang::Node& list, const gnmi::PathElem& elem, size_t index, gnmi::Path& path) {
    std::span<const yang::SchemaNode* const> keyLeaves = model_.KeyLeaves(list.schema());
    for (const auto& given : elem.key())
      if (std::none_of(keyLeaves.begin(), keyLeaves.end(),
                       [&](const yang::SchemaNode* leaf) { return leaf->Name == given.first; }))
        return base::InvalidArgumentError("list " + Quoted(list.schema().Name) + " has no key " + Quoted(given.first));
    // A slot left at kNone accepts any value. For a list keyed by identifier and name, [name=x]
    // leaves the first slot at kNone, sets the second to x and clears everyKey, so the entries are
    // scanned.
    std::vector<yang::LeafValue> wanted(keyLeaves.size());
    bool everyKey = true;
    for (size_t i = 0; i < keyLeaves.size(); ++i) {
      auto given = elem.key().find(std::string(keyLeaves[i]->Name));
      if (given == elem.key().end() || given->second == "*") {
        everyKey = false;
        continue;
      }
      auto value = yang::ParseLeafValue(model_, *keyLeaves[i], given->second);
      if (!value.ok()) return {};  // no entry can have it
      wanted[i] = *value;
    }
    // With all keys given the tree looks the entry up directly, without a scan.
    if (everyKey) {
      const yang::Node* entry = tree_.Entry(list, wanted);
      return entry == nullptr ? base::Error() : visit(*entry, keyLeaves, wanted, index, path);
    }
    // Reused by entryKeys for each entry, which saves an allocation per entry.
    std::vector<yang::LeafValue> keys;
    for (const yang::Node& entry : list.children()) {
      entryKeys(entry, keyLeaves.size(), keys);
      bool selected = true;
      for (size_t i = 0; i < wanted.size() && i < keys.size(); ++i)
        if (wanted[i].kind != yang::TypeKind::kNone && !(wanted[i] == keys[i])) selected = false;
      if (!selected) continue;
      if (base::Error err = visit(entry, keyLeaves, keys, index, path); err) return err;
    }
    return {};
  }

  // Writes the keys from the entry's values, not from the request, so a match found through "*"
  // still gets a concrete path.
  base::Error visit(const yang::Node& entry, std::span<const yang::SchemaNode* const> keyLeaves,
                    std::span<const yang::LeafValue> keys, size_t index, gnmi::Path& path) {
    gnmi::PathElem* added = path.add_elem();
    added->set_name(std::string(entry.schema().Name));
    for (size_t i = 0; i < keyLeaves.size() && i < keys.size(); ++i)
      (*added->mutable_key())[std::string(keyLeaves[i]->Name)] = yang::LeafValueText(keys[i]);
    base::Error err = walk(entry, index + 1, path);
    path.mutable_elem()->RemoveLast();
    return err;
  }

  // The tree, the elements and the text behind origin_ are not copied and must outlive the
  // resolver.
  const yang::DataTree& tree_;
  const yang::DataModel& model_;
  const std::vector<gnmi::PathElem>& elems_;
  std::string_view origin_;
  std::vector<Match> matches_;
};

}  // namespace

// The returned view points into the catalogue's model, not into origin, so it stays good after the
// request is gone.
base::Result<std::string_view> OriginModule(const std::string& origin) {
  if (origin.empty() || origin == "openconfig") return std::string_view();
  const yang::DataModel& model = Catalogue();
  for (const yang::SchemaNode* top : model.root().Dir.children())
    if (top->IsContainer() && model.ModuleOf(*top) == origin) return model.ModuleOf(*top);
  return base::NotFoundError("unknown origin " + Quoted(origin));
}

base::Result<std::vector<gnmi::PathElem>> RequestElems(const gnmi::Path& prefix, const gnmi::Path& path) {
  std::vector<gnmi::PathElem> elems;
  if (base::Error err = appendElems(prefix, elems); err) return err;
  if (base::Error err = appendElems(path, elems); err) return err;
  if (base::Error err = checkElems(elems); err) return err;
  // Comes last, when every element is known to have a name and every key a value.
  canonicalKeys(elems);
  return elems;
}

// The matches point into tree, so use them before it changes.
base::Result<std::vector<Match>> Resolve(const yang::DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path) {
  auto requested = RequestElems(prefix, path);
  if (!requested.ok()) return requested.error();
  std::vector<gnmi::PathElem>& elems = *requested;
  auto module = OriginModule(path.origin().empty() ? prefix.origin() : path.origin());
  if (!module.ok()) return module.error();

  Resolver resolver(tree, elems, *module);
  gnmi::Path walked;
  if (base::Error err = resolver.walk(tree.root(), 0, walked); err) return err;
  std::vector<Match> matches = resolver.take();
  if (matches.empty()) {
    gnmi::Path whole;
    // Nothing reads the elements after this, so they are moved. The message shows key values as
    // canonicalKeys left them.
    for (auto& elem : elems) *whole.add_elem() = std::move(elem);
    return base::NotFoundError("path " + PathText(whole) + " not found");
  }
  return matches;
}

std::string Quoted(std::string_view text) {
  std::string out(1, '"');
  out.append(Echo(text)).push_back('"');
  return out;
}

// Both parts are views into name, which must outlive them. "a:b:c" gives "a" and "b:c".
std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

std::string PathText(const gnmi::Path& path) {
  if (path.elem_size() == 0) return "/";
  std::string text;
  for (const gnmi::PathElem& elem : path.elem()) {
    // Stops a long path from being built whole. Leaving only above the limit ensures that Echo
    // still cuts the text and marks it.
    if (text.size() > kEchoLimit) break;
    text += '/';
    text += elem.name();
    // Keys in name order, so the text is stable whatever the map's order.
    std::vector<std::pair<std::string, std::string>> keys(elem.key().begin(), elem.key().end());
    std::sort(keys.begin(), keys.end());
    for (const auto& [key, value] : keys) text += "[" + key + "=" + value + "]";
  }
  return Echo(text);
}

std::string Echo(std::string_view text) {
  if (text.size() <= kEchoLimit) return std::string(text);
  // The limit counts bytes. If a two-byte character fills bytes 199 and 200, byte 200 is a
  // continuation byte, cut steps back to 199 and the character is dropped whole.
  size_t cut = kEchoLimit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
  return std::string(text.substr(0, cut)) + "…";
}

bool SameElem(const gnmi::PathElem& a, const gnmi::PathElem& b) {
  // With equal key counts, finding each key of a in b is enough; b can have no extra one. Names
  // are compared with their module part.
  if (a.name() != b.name() || a.key_size() != b.key_size()) return false;
  for (const auto& [key, value] : a.key()) {
    auto found = b.key().find(key);
    if (found == b.key().end() || found->second != value) return false;
  }
  return true;
}

bool OnOneBranch(const std::vector<gnmi::PathElem>& pattern, const gnmi::Path& concrete) {
  // Only the shared depth is compared; whatever the longer one adds lies below the other.
  // /interfaces/interface[name=*]/state and /interfaces/interface[name=eth0] compare two elements
  // and are on one branch. An empty pattern is on every branch.
  size_t common = std::min(pattern.size(), static_cast<size_t>(concrete.elem_size()));
  for (size_t i = 0; i < common; ++i) {
    const gnmi::PathElem& want = pattern[i];
    const gnmi::PathElem& have = concrete.elem(static_cast<int>(i));
    std::string_view name = SplitName(want.name()).second;
    if (name != "*" && name != have.name()) return false;
    for (const auto& [key, value] : want.key()) {
      auto found = have.key().find(key);
      // A key the concrete element lacks does not separate the two, as with a path that names a
      // whole list.
      if (value != "*" && found != have.key().end() && found->second != value) return false;
    }
  }
  return true;
}

}  // namespace gnmitarget
