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
#include "platform/base/utf8.h"
#include "platform/yang/dataPath.h"
#include "platform/yang/recordType.h"

namespace yang {

namespace {

// The escape of each byte in a JSON string; empty for bytes written as they are.
using EscapeTable = std::array<std::string_view, 256>;
constexpr EscapeTable makeEscapes() {
  constexpr std::string_view kControl[32] = {
      "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
      "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
      "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
      "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
  EscapeTable table{};
  for (int c = 0; c < 32; ++c) table[c] = kControl[c];
  table['"'] = "\\\"";
  table['\\'] = "\\\\";
  return table;
}
constexpr EscapeTable kEscapes = makeEscapes();

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The text being written. Encoding is a stream of short pieces, so the buffer
// is grown ahead and written through a raw pointer rather than one
// std::string::append per piece; realloc grows it without the zero fill and
// copies of std::string::resize, and the text is copied out once at the end.
class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { std::free(begin_); }

  void put(char c) {
    reserve(1);
    *pos_++ = c;
  }
  void put(std::string_view s) {
    reserve(s.size());
    std::memcpy(pos_, s.data(), s.size());
    pos_ += s.size();
  }
  void fill(size_t count, char c) {
    reserve(count);
    std::memset(pos_, c, count);
    pos_ += count;
  }
  template <typename Integer>
  void number(Integer value) {
    reserve(24);
    pos_ = std::to_chars(pos_, pos_ + 24, value).ptr;
  }
  std::string text() const { return std::string(begin_, pos_); }

 private:
  void reserve(size_t count) {
    if (static_cast<size_t>(end_ - pos_) < count) grow(count);
  }
  void grow(size_t count) {
    const size_t used = static_cast<size_t>(pos_ - begin_);
    const size_t capacity = std::max({2 * static_cast<size_t>(end_ - begin_), used + count, size_t{4096}});
    char* grown = static_cast<char*>(std::realloc(begin_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    begin_ = grown;
    pos_ = grown + used;
    end_ = grown + capacity;
  }

  char* begin_ = nullptr;
  char* pos_ = nullptr;
  char* end_ = nullptr;
};

// Whether none of the eight bytes of word needs a second look: no control
// character, quote, backslash or non-ASCII byte (the usual bit tricks for a
// byte below n and a byte equal to c; exact when asking for any byte).
bool plainWord(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  constexpr uint64_t kHigh = 0x8080808080808080;
  const uint64_t quote = word ^ (kOnes * '"');
  const uint64_t backslash = word ^ (kOnes * '\\');
  const uint64_t control = (word - kOnes * 0x20) & ~word;
  return ((control | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash) | word) & kHigh) == 0;
}

// A JSON string of s: ASCII runs are copied in bulk, the rest looked at byte
// by byte.
void appendString(Output& out, std::string_view s) {
  out.put('"');
  const char* const data = s.data();
  const size_t size = s.size();
  size_t plain = 0;  // start of the bytes not yet written
  for (size_t i = 0; i < size;) {
    if (i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (plainWord(word)) {
        i += 8;
        continue;
      }
    }
    const auto byte = static_cast<uint8_t>(data[i]);
    if (byte >= 0x80) {
      if (const base::Rune rune = base::DecodeRune(s.substr(i)); rune.valid) {
        i += rune.length;
        continue;
      }
      out.put(s.substr(plain, i - plain));
      out.put(kReplacement);
      plain = ++i;
      continue;
    }
    if (const std::string_view escape = kEscapes[byte]; !escape.empty()) {
      out.put(s.substr(plain, i - plain));
      out.put(escape);
      plain = i + 1;
    }
    ++i;
  }
  out.put(s.substr(plain));
  out.put('"');
}

bool isWide(ScalarKind kind) { return kind == ScalarKind::kInt64 || kind == ScalarKind::kUint64; }

void appendScalar(Output& out, ScalarKind kind, const ScalarValue& value) {
  if (const auto* text = std::get_if<std::string_view>(&value)) return appendString(out, *text);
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
    appendString(name, qualified);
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
        appendString(json, text);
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
