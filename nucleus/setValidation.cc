#include "nucleus/setValidation.h"

#include <simdjson.h>

#include <optional>

#include "generated/arista/yang.h"
#include "gnmiclient/path.h"
#include "platform/base/quote.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/setNode.h"
#include "platform/yang/validate.h"

namespace nucleus {

namespace {

constexpr yang::SetNodeOption kDecodeOptions[] = {yang::SetNodeOption::CreateMissingNodes};
constexpr std::string_view kNoSuchNode = "no node of the interfaces model has this path";

// The change's path with the prefix's elements in front.
gnmi::Path fullPath(const gnmi::SetRequest& request, const gnmi::Path& own) {
  gnmi::Path path;
  for (const auto& elem : request.prefix().elem()) *path.add_elem() = elem;
  for (const auto& elem : own.elem()) *path.add_elem() = elem;
  path.set_origin(own.origin());
  return path;
}

bool outsideOrigin(const std::string& origin) { return !origin.empty() && origin != "openconfig"; }

// The library names the data path at the start of its texts; where that is
// the violation's own path, once is enough.
std::string withoutOwnDataPath(const gnmi::Path& path, std::string reason) {
  std::string dataPath;
  for (const auto& elem : path.elem()) {
    dataPath.push_back('/');
    dataPath.append(yang::StripPrefix(elem.name()));
  }
  dataPath.append(": ");
  if (reason.starts_with(dataPath)) reason.erase(0, dataPath.size());
  return reason;
}

class Violations {
 public:
  void add(const gnmi::Path& path, std::string reason) {
    list_.push_back({gnmi::StrPath(&path), withoutOwnDataPath(path, std::move(reason))});
  }
  size_t size() const { return list_.size(); }
  std::vector<SetViolation> take() { return std::move(list_); }

 private:
  std::vector<SetViolation> list_;
};

// A delete removes whatever it names; it only has to name a node.
void checkDelete(const yang::SchemaNode& root, const gnmi::Path& path, Violations& out) {
  const yang::SchemaNode* node = &root;
  for (const auto& elem : path.elem()) {
    node = node->Dir.Find(yang::StripPrefix(elem.name()));
    if (node == nullptr) {
      out.add(path, std::string(kNoSuchNode));
      return;
    }
    for (const auto& [key, value] : elem.key()) {
      if (node->Key.empty() || node->Dir.Find(key) == nullptr) {
        out.add(path, yang::DataPath(*node) + ": " + base::Quote(key) + " is not a key of this node");
        return;
      }
    }
  }
}

// A list member's key leaf mirrors its config leaf of the same name: both must
// agree with the key the member is filed under. Validation checks the first;
// this checks the second for the model's two lists.
void checkKeyMirrors(const arista::Device& device, const gnmi::Path& path, Violations& out) {
  if (device.Interfaces == nullptr) return;
  for (const auto& [name, interface] : device.Interfaces->Interface) {
    if (interface.Config && interface.Config->Name && *interface.Config->Name != name) {
      out.add(path, "/interfaces/interface/config/name: " + base::Quote(*interface.Config->Name) +
                        " disagrees with the key " + base::Quote(name));
    }
    if (interface.Subinterfaces == nullptr) continue;
    for (const auto& [index, subinterface] : interface.Subinterfaces->Subinterface) {
      if (subinterface.Config && subinterface.Config->Index && *subinterface.Config->Index != index) {
        out.add(path, "/interfaces/interface/subinterfaces/subinterface/config/index: " +
                          std::to_string(*subinterface.Config->Index) + " disagrees with the key " +
                          std::to_string(index));
      }
    }
  }
}

// The schema node path names, walking names only; nullptr when none does.
const yang::SchemaNode* nodeAt(const yang::SchemaNode& root, const gnmi::Path& path) {
  const yang::SchemaNode* node = &root;
  for (const auto& elem : path.elem()) {
    node = node->Dir.Find(yang::StripPrefix(elem.name()));
    if (node == nullptr) return nullptr;
  }
  return node;
}

gnmi::TypedValue jsonLike(const gnmi::TypedValue& original, simdjson::dom::element json) {
  gnmi::TypedValue value;
  std::string text = simdjson::minify(json);
  if (original.value_case() == gnmi::TypedValue::kJsonVal) {
    value.set_json_val(std::move(text));
  } else {
    value.set_json_ietf_val(std::move(text));
  }
  return value;
}

// The key text of one list entry in JSON, or nothing when it has none.
std::optional<std::string> keyText(const yang::SchemaNode& list, simdjson::dom::element entry) {
  simdjson::dom::element key;
  if (list.Key.find(' ') != std::string_view::npos || entry.at_key(list.Key).get(key) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  if (key.is_string()) return std::string(key.get_string().value());
  if (key.is_number()) return simdjson::minify(key);
  return std::nullopt;
}

void checkValue(const yang::SchemaNode& root, const gnmi::Path& path, const gnmi::TypedValue& value, Violations& out);

// A JSON object that did not decode as a whole is tried member by member at
// the members' own paths, and a list's entries entry by entry at their keys,
// so that one value with several faults shows each of them. False when value
// cannot be taken apart or no part shows a fault.
bool checkMembers(const yang::SchemaNode& root, const gnmi::Path& path, const gnmi::TypedValue& value,
                  Violations& out) {
  const std::string* text = value.value_case() == gnmi::TypedValue::kJsonVal       ? &value.json_val()
                            : value.value_case() == gnmi::TypedValue::kJsonIetfVal ? &value.json_ietf_val()
                                                                                  : nullptr;
  const yang::SchemaNode* node = nodeAt(root, path);
  if (text == nullptr || node == nullptr) return false;
  simdjson::dom::parser parser;
  simdjson::dom::object object;
  if (parser.parse(*text).get(object) != simdjson::SUCCESS) return false;
  const size_t before = out.size();
  for (auto [name, member] : object) {
    gnmi::Path child = path;
    child.add_elem()->set_name(std::string(name));
    const yang::SchemaNode* childNode = node->Dir.Find(yang::StripPrefix(name));
    simdjson::dom::array entries;
    if (childNode == nullptr || childNode->Key.empty() || member.get(entries) != simdjson::SUCCESS) {
      checkValue(root, child, jsonLike(value, member), out);
      continue;
    }
    for (simdjson::dom::element entry : entries) {
      gnmi::Path entryPath = child;
      if (auto key = keyText(*childNode, entry)) {
        (*entryPath.mutable_elem(entryPath.elem_size() - 1)->mutable_key())[std::string(childNode->Key)] = *key;
      }
      checkValue(root, entryPath, jsonLike(value, entry), out);
    }
  }
  return out.size() > before;
}

// Decodes one value into a fresh tree at its path and validates that tree.
void checkValue(const yang::SchemaNode& root, const gnmi::Path& path, const gnmi::TypedValue& value,
                Violations& out) {
  arista::Device device;
  if (base::Error err = yang::SetNode(root, device, path, &value, kDecodeOptions); err) {
    if (checkMembers(root, path, value, out)) return;
    out.add(path, err.code() == base::Code::kNotFound ? std::string(kNoSuchNode) : err.message());
    return;
  }
  const yang::ErrorList errors = yang::Validate(root, device, {});
  for (const base::Error& err : errors.errors()) out.add(path, err.message());
  checkKeyMirrors(device, path, out);
}

}  // namespace

std::vector<SetViolation> ValidateSetRequest(const gnmi::SetRequest& request) {
  Violations out;
  const yang::SchemaTree* tree = arista::SchemaTree();
  const yang::SchemaNode* rootNode = tree != nullptr ? tree->Find("Device") : nullptr;
  if (rootNode == nullptr) {
    out.add(request.prefix(), "the interfaces model's schema is not loaded");
    return out.take();
  }
  auto inModel = [&](const gnmi::Path& path) {
    const std::string& origin = request.prefix().origin().empty() ? path.origin() : request.prefix().origin();
    if (!outsideOrigin(origin)) return true;
    out.add(path, "origin " + base::Quote(origin) + " is outside the interfaces model");
    return false;
  };
  for (const gnmi::Path& own : request.delete_()) {
    gnmi::Path path = fullPath(request, own);
    if (inModel(path)) checkDelete(*rootNode, path, out);
  }
  for (const auto* updates : {&request.replace(), &request.update()}) {
    for (const gnmi::Update& update : *updates) {
      gnmi::Path path = fullPath(request, update.path());
      if (inModel(path)) checkValue(*rootNode, path, update.val(), out);
    }
  }
  return out.take();
}

}  // namespace nucleus
