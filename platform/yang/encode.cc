#include "platform/yang/encode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <utility>
#include <vector>

#include "platform/base/quote.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/internal/jsonOutput.h"
#include "platform/yang/recordType.h"

namespace yang {

namespace {

bool isWide(ScalarKind kind) { return kind == ScalarKind::kInt64 || kind == ScalarKind::kUint64; }

void appendScalar(Output& out, ScalarKind kind, const ScalarValue& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) return AppendJsonString(out, *text);
  if (const auto* flag = std::get_if<bool>(&value)) return out.put(*flag ? "true" : "false");
  // RFC 7951: 64-bit integers travel as strings, since JSON readers often
  // hold numbers as doubles.
  if (isWide(kind)) out.put('"');
  if (const auto* number = std::get_if<int64_t>(&value)) {
    out.number(*number);
  } else {
    out.number(std::get<uint64_t>(value));
  }
  if (isWide(kind)) out.put('"');
}

struct Plan;

// One child that a record may write, with everything the walk needs ready.
struct Member {
  const SchemaNode* node = nullptr;
  const FieldInfo* field = nullptr;
  // Copies of the field's form and scalar kind: read for every record, so
  // they sit beside the name rather than one indirection and call away.
  FieldForm form = FieldForm::kScalar;
  ScalarKind kind = ScalarKind::kString;
  std::string name;  // "\"module:name\":" and, when indenting, a blank
  // Enumerations: value -> the JSON string of its name, sorted by value.
  std::vector<std::pair<int64_t, std::string>> enumNames;
  std::string enumTypes;  // the type names, for the error text
  // Containers and lists: the plan of the child records, made at first use.
  mutable Plan* child = nullptr;
};

// How to write the records of one schema node.
struct Plan {
  std::vector<Member> members;
  // Lists: the key member's name, written first from the map key.
  std::string keyName;
};

class Encoder {
 public:
  Encoder(const GeneratedRecord& root, bool indent) : indent_(indent) {
    const auto* validated = dynamic_cast<const ValidatedRecord*>(&root);
    types_ = validated == nullptr ? nullptr : &validated->EnumTypeMap();
  }

  base::Result<std::string> run(const GeneratedRecord& record, const SchemaNode& node) {
    Plan* plan = makePlan(node, record.recordType(), {}, false);
    if (plan != nullptr) object(*plan, record, nullptr, ScalarKind::kString);
    if (error_) return error_;
    return out_.text();
  }

 private:
  // The plan of node's records of type; module is the one node's own members
  // are written against ("" qualifies them all).
  Plan* makePlan(const SchemaNode& node, const RecordType& type, std::string_view module, bool keyed) {
    if (keyed && (node.Key.empty() || node.Key.find(' ') != std::string_view::npos)) {
      return fail(DataPath(node) + ": lists keyed by " + base::Quote(node.Key) + " cannot be encoded");
    }
    Plan& plan = plans_.emplace_back();
    for (const SchemaNode* child : node.Dir) {
      const FieldInfo* field = type.Find(child->Name);
      if (field == nullptr) continue;
      const bool leafField = field->form == FieldForm::kEnumeration || field->form == FieldForm::kScalar;
      const bool fits = (child->IsContainer() && field->form == FieldForm::kContainer) ||
                        (child->IsList() && field->form == FieldForm::kKeyedList) || (child->IsLeaf() && leafField);
      if (!fits) return fail(DataPath(*child) + ": field " + std::string(field->name) + " cannot hold this node");
      std::string name = memberName(*child, *field, module);
      if (keyed && child->Name == node.Key) {
        plan.keyName = std::move(name);
        continue;
      }
      Member& member = plan.members.emplace_back();
      member.node = child;
      member.field = field;
      member.form = field->form;
      if (field->form == FieldForm::kScalar) member.kind = field->scalar->Kind();
      member.name = std::move(name);
      if (field->form == FieldForm::kEnumeration) enumNames(member);
    }
    // Without its key an entry would not read back.
    if (keyed && plan.keyName.empty()) return fail(DataPath(node) + ": no field holds the key " + base::Quote(node.Key));
    return &plan;
  }

  std::string memberName(const SchemaNode& child, const FieldInfo& field, std::string_view module) const {
    std::string qualified;
    if (module.empty() || field.module != module) qualified.append(field.module).push_back(':');
    qualified.append(child.Name);
    Output name;
    AppendJsonString(name, qualified);
    name.put(indent_ ? ": " : ":");
    return name.text();
  }

  // The names of every value the leaf's types define; the first type that
  // names a value wins, as decoding tries the types in the same order.
  void enumNames(Member& member) const {
    if (types_ == nullptr) return;
    auto entry = types_->find(DataPath(*member.node));
    if (entry == types_->end()) return;
    for (const EnumType& type : entry->second) {
      member.enumTypes.append(member.enumTypes.empty() ? "" : " or ").append(type.Name);
      if (type.Registry == nullptr) continue;
      auto rows = type.Registry->find(type.Name);
      if (rows == type.Registry->end()) continue;
      for (const auto& [value, row] : rows->second) {
        auto at = std::lower_bound(member.enumNames.begin(), member.enumNames.end(), value,
                                   [](const auto& named, int64_t wanted) { return named.first < wanted; });
        if (at != member.enumNames.end() && at->first == value) continue;
        // Identities carry their module; a name written qualified already keeps its own.
        std::string text(row.Name);
        if (!row.DefiningModule.empty() && text.find(':') == std::string::npos) {
          text = row.DefiningModule + ":" + text;
        } else if (row.DefiningModule.empty()) {
          text = std::string(StripPrefix(text));
        }
        Output json;
        AppendJsonString(json, text);
        member.enumNames.emplace(at, value, json.text());
      }
    }
  }

  void object(const Plan& plan, const GeneratedRecord& record, const ScalarValue* key, ScalarKind keyKind) {
    out_.put('{');
    ++depth_;
    bool first = true;
    if (key != nullptr) {
      separate(first);
      out_.put(plan.keyName);
      appendScalar(out_, keyKind, *key);
    }
    for (const Member& member : plan.members) {
      if (!write(member, record, first)) return;
    }
    --depth_;
    if (!first) newline();
    out_.put('}');
  }

  // Writes member's value when it is set; false after a failure.
  bool write(const Member& member, const GeneratedRecord& record, bool& first) {
    const FieldInfo& field = *member.field;
    switch (member.form) {
      case FieldForm::kContainer: {
        const GeneratedRecord* child = field.container->Get(record);
        if (child == nullptr) return true;
        const Plan* plan = childPlan(member, *child, false);
        if (plan == nullptr) return false;
        separate(first);
        out_.put(member.name);
        object(*plan, *child, nullptr, ScalarKind::kString);
        break;
      }
      case FieldForm::kKeyedList:
        if (field.list->Size(record) == 0) return true;
        separate(first);
        out_.put(member.name);
        list(member, record);
        break;
      case FieldForm::kEnumeration: {
        const int64_t value = field.enumeration->Get(record);
        if (value == 0) return true;
        auto at = std::lower_bound(member.enumNames.begin(), member.enumNames.end(), value,
                                   [](const auto& named, int64_t wanted) { return named.first < wanted; });
        if (at == member.enumNames.end() || at->first != value) {
          fail(DataPath(*member.node) + ": " + std::to_string(value) + " is not a value of " +
               (member.enumTypes.empty() ? std::string("any known enumeration type") : member.enumTypes));
          return false;
        }
        separate(first);
        out_.put(member.name);
        out_.put(at->second);
        break;
      }
      case FieldForm::kScalar: {
        const std::optional<ScalarValue> value = field.scalar->Get(record);
        if (!value) return true;
        separate(first);
        out_.put(member.name);
        appendScalar(out_, member.kind, *value);
        break;
      }
    }
    return !error_;
  }

  void list(const Member& member, const GeneratedRecord& record) {
    const ListAccess& access = *member.field->list;
    const ScalarKind keyKind = access.KeyKind();
    out_.put('[');
    ++depth_;
    bool first = true;
    access.ForEach(record, [&](const ScalarValue& key, const GeneratedRecord& entry) {
      if (error_) return;
      const Plan* plan = childPlan(member, entry, true);
      if (plan == nullptr) return;
      separate(first);
      object(*plan, entry, &key, keyKind);
    });
    --depth_;
    if (!first) newline();
    out_.put(']');
  }

  // Member records of one field share one C++ type, so the first one met
  // stands for all.
  const Plan* childPlan(const Member& member, const GeneratedRecord& child, bool keyed) {
    if (member.child == nullptr) {
      member.child = makePlan(*member.node, child.recordType(), member.field->module, keyed);
    }
    return member.child;
  }

  void separate(bool& first) {
    if (!first) out_.put(',');
    first = false;
    newline();
  }

  void newline() {
    if (!indent_) return;
    out_.put('\n');
    out_.fill(2 * depth_, ' ');
  }

  Plan* fail(std::string message) {
    if (!error_) error_ = base::InvalidArgumentError(std::move(message));
    return nullptr;
  }

  const bool indent_;
  const EnumTypes* types_ = nullptr;
  std::deque<Plan> plans_;  // stable addresses: members point at their children's plans
  Output out_;
  size_t depth_ = 0;
  base::Error error_;
};

}  // namespace

base::Result<std::string> EncodeJSON(const GeneratedRecord& record, const SchemaNode& node, EncodeOptions options) {
  return Encoder(record, options.indent).run(record, node);
}

}  // namespace yang
