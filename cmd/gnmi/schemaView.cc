/*
 * Finds schema nodes by path text and renders them as text or JSON. Both renderings of a type draw
 * on typeFacets, which gathers its restrictions as named texts; the text form prints them line by
 * line, while the JSON form writes bits and union members as nested arrays of its own. Children
 * are walked recursively with a depth that falls by one per level. The functions keep no state
 * between calls, and the nodes they return are pointers into the caller's tree.
 */
#include "cmd/gnmi/schemaView.h"

#include <algorithm>

#include "cmd/gnmi/jsonOutput.h"
#include "gnmiclient/path.h"
#include "platform/base/listedNames.h"
#include "platform/base/quote.h"

namespace probe {

namespace {

// By TypeKind.
constexpr std::string_view kTypeKindNames[] = {
    "",       "int8",    "int16",   "int32",       "int64",       "uint8",
    "uint16", "uint32",  "uint64",  "binary",      "bits",        "boolean",
    "decimal64", "empty", "enumeration", "identityref", "instance-identifier", "leafref",
    "string", "union"};

// The kind's number is the index into kTypeKindNames, so the table must keep the order of
// TypeKind. A number past its end gives an empty name instead of a read outside the table.
std::string_view baseName(const yang::YangType& type) {
  const auto kind = static_cast<size_t>(type.Kind);
  return kind < std::size(kTypeKindNames) ? kTypeKindNames[kind] : "";
}

std::string numberText(const yang::Number& number) {
  if (number.Kind == yang::NumberKind::kMin) return "min";
  if (number.Kind == yang::NumberKind::kMax) return "max";
  std::string digits = std::to_string(number.Value);
  const size_t fraction = number.FractionDigits;
  // Pads with zeros so that at least one digit stands before the point. Value 5 with 2 fraction
  // digits becomes "005" and then "0.05"; 1234 with 2 needs no padding and gives "12.34".
  if (digits.size() <= fraction) digits = std::string(fraction + 1 - digits.size(), '0') + digits;
  std::string text = number.Kind == yang::NumberKind::kNegative ? "-" : "";
  text.append(digits, 0, digits.size() - fraction);
  if (fraction > 0) text.append(".").append(digits, digits.size() - fraction);
  return text;
}

// YANG's own notation: "1..4094 | 5000".
std::string intervalsText(std::span<const yang::Interval> intervals) {
  std::string text;
  for (const yang::Interval& interval : intervals) {
    if (!text.empty()) text += " | ";
    const std::string min = numberText(interval.Min), max = numberText(interval.Max);
    // An interval whose two ends read the same is a single value: 5000..5000 is shown as "5000".
    text += min == max ? min : min + ".." + max;
  }
  return text;
}

// "counter64 (uint64)" for a typedef, "uint16" for a built-in type.
std::string typeName(const yang::YangType& type) {
  const std::string_view base = baseName(type);
  // A type whose own name is empty or equals its base name would only repeat itself in the
  // brackets.
  if (type.Name.empty() || type.Name == base) return std::string(base);
  return std::string(type.Name) + " (" + std::string(base) + ")";
}

// The type as a line of a listing shows it: a leafref with its target.
std::string listedType(const yang::YangType& type) {
  std::string text = typeName(type);
  if (!type.Path.empty()) text.append(" -> ").append(type.Path);
  return text;
}

// The facets of a type, each a name and its texts, in the order people read
// them; a union lists its members' facets under their own names.
struct Facet {
  std::string name;
  // Never empty in what typeFacets returns, which typeJson relies on when it takes the first text.
  // Only "pattern", "bit" and "member" can hold more than one.
  std::vector<std::string> texts;
};

// Facets without content are left out, so callers need no checks of their own. nodeDefault is the
// default set on the node that uses the type; pass "" where there is no such node, as for a
// union's members.
std::vector<Facet> typeFacets(const yang::YangType& type, std::string_view nodeDefault) {
  std::vector<Facet> facets;
  auto add = [&facets](std::string name, std::string text) {
    if (!text.empty()) facets.push_back({std::move(name), {std::move(text)}});
  };
  add("type", typeName(type));
  add("range", intervalsText(type.Range));
  add("length", intervalsText(type.Length));
  // Kept as separate texts: YANG wants a value to match every pattern, so joining them into one
  // would change the meaning.
  if (!type.Pattern.empty()) facets.push_back({"pattern", {type.Pattern.begin(), type.Pattern.end()}});
  // Asked by kind because a count turned into text is never empty: add would otherwise show "0"
  // for every other type.
  if (type.Kind == yang::TypeKind::kDecimal64) add("fraction-digits", std::to_string(type.FractionDigits));
  add("units", std::string(type.Units));
  // A default on the node overrides the one that its type brings along, as YANG has it.
  add("default", std::string(nodeDefault.empty() ? type.Default : nodeDefault));
  add("leafref", std::string(type.Path));
  if (type.IdentityBase != nullptr) add("base", std::string(type.IdentityBase->Name));
  if (!type.Bits.empty()) {
    Facet bits{"bit", {}};
    for (const yang::Bit& bit : type.Bits) {
      bits.texts.push_back(std::string(bit.Name) + " (position " + std::to_string(bit.Position) + ")");
    }
    facets.push_back(std::move(bits));
  }
  if (!type.Type.empty()) {
    Facet members{"member", {}};
    for (const yang::YangType* member : type.Type) {
      std::string text = typeName(*member);
      // A member becomes one line, such as "uint16, range 1..4094". Its "type" facet is skipped
      // because typeName already opens the line. A union within the union is flattened into the
      // same line by the recursion.
      for (const Facet& facet : typeFacets(*member, "")) {
        if (facet.name == "type") continue;
        for (const std::string& each : facet.texts) text += ", " + facet.name + " " + each;
      }
      members.texts.push_back(std::move(text));
    }
    facets.push_back(std::move(members));
  }
  return facets;
}

// Guards every use of Key, so that a node that is not a list shows no keys whatever its Key holds.
std::string_view keyText(const yang::SchemaNode& node) { return node.IsList() ? node.Key : std::string_view(); }

// A child's line of the children list: name (with "/" for what holds
// children), kind, and a leaf's type.
std::string childLine(const yang::SchemaNode& child, int indent) {
  std::string line(indent, ' ');
  line += child.Name;
  if (child.IsDir()) line += '/';
  // Aligns the kinds at column 36, indent included: "mtu" at indent 4 takes 7 characters and gets
  // 29 blanks. A longer name still gets one blank, so the two never run together.
  line.append(line.size() < 36 ? 36 - line.size() : 1, ' ');
  line += NodeKindName(child);
  if (child.Type != nullptr) line += "  " + listedType(*child.Type);
  // Marks only the node where state data begins. Nodes below it have a state parent and stay
  // unmarked, which keeps a deep listing from repeating the word on every line.
  if (!child.IsConfig() && (child.Parent == nullptr || child.Parent->IsConfig())) line += "  (state)";
  return line;
}

// Depth counts the levels still to print: 1 lists the children alone, 2 their children as well,
// each level indented two more blanks. Lines are appended to out in document order, a child
// directly followed by what it holds.
void childrenText(const yang::SchemaNode& node, int depth, int indent, std::string& out) {
  if (depth <= 0) return;
  for (const yang::SchemaNode* child : node.Dir) {
    out += childLine(*child, indent) + "\n";
    childrenText(*child, depth - 1, indent + 2, out);
  }
}

std::string jsonArray(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (const std::string& text : texts) {
    if (out.size() > 1) out += ',';
    out += JsonString(text);
  }
  return out + "]";
}

// Writes one type as an object and calls itself for the members of a union, which get no node
// default. An unnamed type takes its base name as "name", so that member always stands beside
// "base".
std::string typeJson(const yang::YangType& type, std::string_view nodeDefault) {
  std::string out = "{\"name\":" + JsonString(type.Name.empty() ? baseName(type) : type.Name) +
                    ",\"base\":" + JsonString(baseName(type));
  for (const Facet& facet : typeFacets(type, nodeDefault)) {
    // These three have a form of their own: the type is already in "name" and "base", and bits and
    // members follow as arrays of objects rather than as texts made for reading.
    if (facet.name == "type" || facet.name == "member" || facet.name == "bit") continue;
    out += ',';
    out += JsonString(facet.name);
    out += ':';
    // Patterns are an array even when there is just one, so a script meets the same shape each
    // time. The other facets left here hold exactly one text.
    out += facet.name == "pattern" ? jsonArray(facet.texts) : JsonString(facet.texts.front());
  }
  if (!type.Bits.empty()) {
    out += ",\"bits\":[";
    for (size_t i = 0; i < type.Bits.size(); ++i) {
      if (i > 0) out += ',';
      out += "{\"name\":" + JsonString(type.Bits[i].Name) + ",\"position\":" + std::to_string(type.Bits[i].Position) +
             "}";
    }
    out += "]";
  }
  if (!type.Type.empty()) {
    out += ",\"members\":[";
    for (size_t i = 0; i < type.Type.size(); ++i) {
      if (i > 0) out += ',';
      out += typeJson(*type.Type[i], "");
    }
    out += "]";
  }
  return out + "}";
}

std::string lower(std::string_view text) {
  std::string out(text);
  // The unsigned char matters: std::tolower is undefined for the negative values a plain char may
  // have.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Expects word in lower case already, since only the node's name is lowered here. A node is added
// before its children are visited, which gives document order. The root is never a match, even if
// its name holds the word, but its children are still searched.
void search(const yang::SchemaNode& node, std::string_view word, std::vector<const yang::SchemaNode*>& found) {
  if (lower(node.Name).find(word) != std::string::npos && node.Parent != nullptr) found.push_back(&node);
  for (const yang::SchemaNode* child : node.Dir) search(*child, word, found);
}

// Needs a node whose Extras is set; the callers here ask only for nodes that have a type.
std::string_view nodeDefault(const yang::SchemaNode& node) { return node.Extras->Default; }

// Names the step that left the model and what could have stood there, so a
// typo in a long path is found without reading the path twice.
std::string missingChild(const yang::SchemaNode& parent, std::string_view name) {
  const std::string missing = "no node " + base::Quote(name) + " below " + SchemaPath(parent);
  // A node that can hold nothing gets its kind named instead of an empty list, as in "no node "x"
  // below /a/mtu: it is a leaf".
  if (parent.Dir.empty()) return missing + ": it is a " + std::string(NodeKindName(parent));
  std::vector<std::string> children;
  for (const yang::SchemaNode* child : parent.Dir) children.emplace_back(child->Name);
  return missing + "; it holds " + base::ListedNames(children);
}

}  // namespace

// Climbs from the node to the root and then reads the names backwards. The root's own name is
// never collected, so paths start at its children.
std::string SchemaPath(const yang::SchemaNode& node) {
  std::vector<std::string_view> names;
  for (const yang::SchemaNode* at = &node; at->Parent != nullptr; at = at->Parent) names.push_back(at->Name);
  if (names.empty()) return "/";
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) path.append("/").append(*name);
  return path;
}

// Goes down one child per path element and stops at the first that is missing, so the error can
// list what its parent holds. Only element names are read, which is how keys come to be ignored. A
// path without elements yields the root itself.
base::Result<const yang::SchemaNode*> FindSchemaNode(const yang::SchemaNode& root, std::string_view path) {
  auto parsed = gnmi::ParseGNMIElements(gnmi::SplitPath(path));
  if (!parsed.ok()) return parsed.error();
  const yang::SchemaNode* node = &root;
  for (const gnmi::PathElem& elem : parsed->elem()) {
    std::string_view name = elem.name();
    // Cuts through the first colon: "openconfig-interfaces:interfaces" is looked up as
    // "interfaces". A missing node is therefore reported without its module name too.
    if (const size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    const yang::SchemaNode* child = node->Child(name);
    if (child == nullptr) return base::Error::New(missingChild(*node, name), base::Code::kNotFound);
    node = child;
  }
  return node;
}

std::vector<std::string_view> ListKeys(const yang::SchemaNode& node) {
  std::vector<std::string_view> names;
  std::string_view keys = keyText(node);
  while (!keys.empty()) {
    const size_t blank = keys.find(' ');
    // A blank at the front marks a run of blanks and adds no empty name. With "a  b" the rounds
    // see "a", then nothing, then "b", whose missing blank ends the loop.
    if (blank != 0) names.push_back(keys.substr(0, blank));
    keys = blank == std::string_view::npos ? std::string_view() : keys.substr(blank + 1);
  }
  return names;
}

std::string_view NodeKindName(const yang::SchemaNode& node) {
  // Comes before the switch because the root has a kind like any other node and would be named
  // after that.
  if (node.Parent == nullptr) return "root";
  switch (node.Kind) {
    case yang::NodeKind::kLeaf: return node.IsLeafList() ? "leaf-list" : "leaf";
    case yang::NodeKind::kDirectory: return node.IsList() ? "list" : "container";
    case yang::NodeKind::kAnyData: return "anydata";
    case yang::NodeKind::kAnyXml: return "anyxml";
    case yang::NodeKind::kCase: return "case";
    case yang::NodeKind::kChoice: return "choice";
    case yang::NodeKind::kInput: return "input";
    case yang::NodeKind::kNotification: return "notification";
    case yang::NodeKind::kOutput: return "output";
    case yang::NodeKind::kDeviate: return "deviate";
  }
  return "node";
}

std::vector<std::string> LeafValues(const yang::SchemaNode& leaf, const yang::DataModel& model) {
  std::vector<std::string> values;
  for (const yang::EnumValue* value : model.EnumValuesOf(leaf)) {
    // A value without a module is a plain enumeration name; the others are identities and carry
    // their module in front.
    values.push_back(value->module.empty() ? std::string(value->name)
                                           : std::string(value->module) + ":" + std::string(value->name));
  }
  return values;
}

std::string SchemaNodeText(const yang::SchemaNode& node, int depth, const yang::DataModel& model) {
  std::string out = SchemaPath(node) + "\n";
  auto line = [&out](std::string_view name, std::string_view text) {
    std::string label = std::string(name) + ":";
    // Lines the values up behind the labels. The longest facet label, "fraction-digits:", has 16
    // characters and so still gets its one blank; a label that filled the column would get one as
    // well.
    label.append(label.size() < 17 ? 17 - label.size() : 1, ' ');
    out += "  " + label + std::string(text) + "\n";
  };
  line("kind", NodeKindName(node));
  if (node.Parent != nullptr) line("config", node.IsConfig() ? "true (configuration)" : "false (state)");
  if (node.Mandatory == yang::TriState::kTrue) line("mandatory", "true");
  if (!keyText(node).empty()) line("keys", keyText(node));
  if (node.ListAttr != nullptr) {
    if (node.ListAttr->OrderedByUser) line("ordered-by", "user");
    if (node.ListAttr->MinElements > 0) line("min-elements", std::to_string(node.ListAttr->MinElements));
    // The largest uint64_t is not printed as a limit; the line is left out, and the JSON form does
    // the same.
    if (node.ListAttr->MaxElements != std::numeric_limits<uint64_t>::max()) {
      line("max-elements", std::to_string(node.ListAttr->MaxElements));
    }
  }
  if (node.Type != nullptr) {
    for (const Facet& facet : typeFacets(*node.Type, nodeDefault(node))) {
      // A facet with several texts repeats its label, so two patterns make two "pattern:" lines.
      for (const std::string& text : facet.texts) line(facet.name, text);
    }
    const std::vector<std::string> values = LeafValues(node, model);
    if (!values.empty()) {
      out += "  values (" + std::to_string(values.size()) + "):\n";
      for (const std::string& value : values) out += "    " + value + "\n";
    }
  }
  // Tested before the heading, so that "children:" never stands above an empty list.
  if (depth > 0 && !node.Dir.empty()) {
    out += "  children:\n";
    childrenText(node, depth, 4, out);
  }
  return out;
}

// Each child is a complete object made by the same function with one level less, so types and
// values are included at every level shown. At depth 0 "children" is left out even if the node has
// some, which makes its absence no proof of a leaf.
std::string SchemaNodeJson(const yang::SchemaNode& node, int depth, const yang::DataModel& model) {
  std::string out = "{\"path\":" + JsonString(SchemaPath(node)) + ",\"name\":" + JsonString(node.Name) +
                    ",\"kind\":" + JsonString(NodeKindName(node)) +
                    ",\"config\":" + (node.IsConfig() ? "true" : "false");
  if (node.Mandatory == yang::TriState::kTrue) out += ",\"mandatory\":true";
  if (!keyText(node).empty()) {
    const std::vector<std::string_view> keys = ListKeys(node);
    out += ",\"keys\":" + jsonArray({keys.begin(), keys.end()});
  }
  if (node.ListAttr != nullptr && node.ListAttr->OrderedByUser) out += ",\"orderedByUser\":true";
  if (node.ListAttr != nullptr && node.ListAttr->MinElements > 0) {
    out += ",\"minElements\":" + std::to_string(node.ListAttr->MinElements);
  }
  if (node.ListAttr != nullptr && node.ListAttr->MaxElements != std::numeric_limits<uint64_t>::max()) {
    out += ",\"maxElements\":" + std::to_string(node.ListAttr->MaxElements);
  }
  if (node.Type != nullptr) {
    out += ",\"type\":" + typeJson(*node.Type, nodeDefault(node));
    const std::vector<std::string> values = LeafValues(node, model);
    if (!values.empty()) out += ",\"values\":" + jsonArray(values);
  }
  if (depth > 0 && !node.Dir.empty()) {
    out += ",\"children\":[";
    bool first = true;
    for (const yang::SchemaNode* child : node.Dir) {
      if (!first) out += ',';
      out += SchemaNodeJson(*child, depth - 1, model);
      first = false;
    }
    out += "]";
  }
  return out + "}";
}

std::vector<const yang::SchemaNode*> SearchSchema(const yang::SchemaNode& from, std::string_view word) {
  std::vector<const yang::SchemaNode*> found;
  // Lowers the word once here; search lowers each name and compares the two.
  search(from, lower(word), found);
  return found;
}

std::string SchemaMatchText(const yang::SchemaNode& node) {
  std::string line = SchemaPath(node) + "  " + std::string(NodeKindName(node));
  if (node.Type != nullptr) line += "  " + listedType(*node.Type);
  return line;
}

std::string SchemaMatchJson(const yang::SchemaNode& node) {
  std::string out = "{\"path\":" + JsonString(SchemaPath(node)) + ",\"kind\":" + JsonString(NodeKindName(node));
  // Gives the type's name alone, whereas the text line also shows where a leafref points.
  if (node.Type != nullptr) out += ",\"type\":" + JsonString(typeName(*node.Type));
  return out + ",\"config\":" + (node.IsConfig() ? "true" : "false") + "}";
}

}  // namespace probe
