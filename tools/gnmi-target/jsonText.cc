/*
 * Serialises a node tree by appending to one string, with writeValue picking the form by kind and
 * writeMembers calling it back for each child while the ietf and top flags decide which names get
 * a module prefix.
 */
#include "tools/gnmi-target/jsonText.h"

#include "platform/base/jsonString.h"

namespace gnmitarget {

namespace {

void writeString(std::string_view text, std::string& out) { base::AppendJsonString(out, text); }

void writeScalar(const Scalar& value, std::string& out) {
  if (std::holds_alternative<std::monostate>(value)) {
    // A leaf without a value takes the form RFC 7951 gives the empty type.
    out += "[null]";
  } else if (const auto* text = std::get_if<Text>(&value)) {
    writeString(text->view(), out);
  } else {
    out += ScalarText(value);
  }
}

void writeValue(const Node& node, bool ietf, bool top, std::string& out);

void writeMembers(const Node& node, bool ietf, bool top, std::string& out) {
  out += '{';
  bool first = true;
  for (const auto& child : node.children) {
    if (!first) out += ',';
    first = false;
    std::string name;
    // At the top there is no enclosing object to inherit a module from, so the prefix is written
    // even when the modules match.
    if (ietf && (top || child->module() != node.module())) name.append(child->module()).append(":");
    name += child->name;
    writeString(name, out);
    out += ':';
    writeValue(*child, ietf, false, out);
  }
  out += '}';
}

void writeValue(const Node& node, bool ietf, bool top, std::string& out) {
  switch (node.kind) {
    case Node::Kind::kLeaf:
      writeScalar(node.value, out);
      return;
    case Node::Kind::kContainer:
      writeMembers(node, ietf, top, out);
      return;
    case Node::Kind::kList:
    case Node::Kind::kLeafList:
      out += '[';
      for (size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0) out += ',';
        // Entries inherit top: a list written as the root has no named object around it, so its
        // entries' members still need their prefix.
        writeValue(*node.children[i], ietf, top, out);
      }
      out += ']';
      return;
  }
}

}  // namespace

std::string WriteJson(const Node& node, bool ietf) {
  std::string out;
  writeValue(node, ietf, true, out);
  return out;
}

}  // namespace gnmitarget
