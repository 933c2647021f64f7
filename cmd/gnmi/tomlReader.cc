#include "cmd/gnmi/tomlReader.h"

#include <map>
#include <optional>

#include "platform/base/utf8.h"

namespace probe {

namespace {

bool isBareKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Appends code point to out as UTF-8; false for a surrogate or a value past U+10FFFF.
bool appendUtf8(char32_t code, std::string& out) {
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return true;
}

// One line, read left to right. Every failure is a reason without the text.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : line_(line) {}

  void skipBlanks() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
  }
  bool atEnd() const { return pos_ >= line_.size(); }
  char peek() const { return atEnd() ? '\0' : line_[pos_]; }
  bool consume(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Only blanks and a comment may follow what was read.
  bool restIsComment() {
    skipBlanks();
    if (atEnd()) return true;
    if (line_[pos_] != '#') return false;
    for (size_t i = pos_ + 1; i < line_.size(); ++i) {
      if (isControl(line_[i])) return false;
    }
    return true;
  }

  // A bare or quoted key.
  base::Result<std::string> key() {
    if (peek() == '"' || peek() == '\'') return string();
    const size_t start = pos_;
    while (!atEnd() && isBareKeyChar(line_[pos_])) ++pos_;
    if (pos_ == start) return base::InvalidArgumentError("a key must be a bare word or a quoted string");
    return std::string(line_.substr(start, pos_ - start));
  }

  base::Result<TomlEntry> value() {
    TomlEntry entry;
    if (consume('[')) return strings();
    if (peek() == '"' || peek() == '\'') {
      auto text = string();
      if (!text.ok()) return text.error();
      entry.value = std::move(*text);
      return entry;
    }
    const size_t start = pos_;
    while (!atEnd() && line_[pos_] != ' ' && line_[pos_] != '\t' && line_[pos_] != '#') ++pos_;
    const std::string_view word = line_.substr(start, pos_ - start);
    if (word == "true" || word == "false") {
      entry.kind = TomlEntry::Kind::kBoolean;
      entry.value = std::string(word);
      return entry;
    }
    if (auto digits = integer(word)) {
      entry.kind = TomlEntry::Kind::kInteger;
      entry.value = std::move(*digits);
      return entry;
    }
    if (word.empty()) return base::InvalidArgumentError("a key without a value");
    return base::InvalidArgumentError("a value must be a string, true, false or a whole number");
  }

 private:
  static bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7F;
  }

  // A decimal integer: an optional sign, no leading zero, "_" only between digits.
  static std::optional<std::string> integer(std::string_view word) {
    std::string digits;
    size_t i = 0;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
      if (word[0] == '-') digits += '-';
      ++i;
    }
    if (i == word.size() || !isDigit(word[i])) return std::nullopt;
    if (word[i] == '0' && i + 1 != word.size()) return std::nullopt;
    for (; i < word.size(); ++i) {
      if (isDigit(word[i])) {
        digits += word[i];
      } else if (word[i] != '_' || i + 1 == word.size() || !isDigit(word[i - 1]) || !isDigit(word[i + 1])) {
        return std::nullopt;
      }
    }
    return digits;
  }

  // The rest of an array of strings, its last comma optional.
  base::Result<TomlEntry> strings() {
    TomlEntry entry;
    entry.kind = TomlEntry::Kind::kStrings;
    for (;;) {
      skipBlanks();
      if (consume(']')) return entry;
      if (peek() != '"' && peek() != '\'') {
        return base::InvalidArgumentError(atEnd() ? "an array without its closing bracket on its line"
                                                  : "an array may hold strings only");
      }
      auto item = string();
      if (!item.ok()) return item.error();
      entry.items.push_back(std::move(*item));
      skipBlanks();
      if (!consume(',') && peek() != ']') return base::InvalidArgumentError("an array's items are separated by commas");
    }
  }

  base::Result<std::string> string() {
    const char quote = line_[pos_++];
    if (line_.substr(pos_).starts_with(std::string(2, quote))) {
      return base::InvalidArgumentError("multi-line strings are not supported");
    }
    std::string out;
    while (!atEnd()) {
      const char c = line_[pos_];
      if (c == quote) {
        ++pos_;
        return out;
      }
      if (isControl(c)) return base::InvalidArgumentError("a control character in a string");
      if (c == '\\' && quote == '"') {
        if (base::Error err = escape(out); err) return err;
        continue;
      }
      const base::Rune rune = base::DecodeRune(line_.substr(pos_));
      if (!rune.valid) return base::InvalidArgumentError("a string that is not UTF-8");
      out.append(line_.substr(pos_, rune.length));
      pos_ += rune.length;
    }
    return base::InvalidArgumentError("a string without its closing quote");
  }

  base::Error escape(std::string& out) {
    ++pos_;  // the backslash
    static const std::map<char, char> kSimple = {{'b', '\b'}, {'t', '\t'}, {'n', '\n'}, {'f', '\f'},
                                                 {'r', '\r'}, {'"', '"'},  {'\\', '\\'}, {'e', '\x1b'}};
    const char c = peek();
    if (auto found = kSimple.find(c); found != kSimple.end()) {
      out += found->second;
      ++pos_;
      return {};
    }
    const size_t width = c == 'u' ? 4 : c == 'U' ? 8 : 0;
    if (width == 0 || pos_ + 1 + width > line_.size()) return base::InvalidArgumentError("an unknown escape in a string");
    char32_t code = 0;
    for (size_t i = pos_ + 1; i < pos_ + 1 + width; ++i) {
      const char h = line_[i];
      const int digit = isDigit(h) ? h - '0' : (h >= 'a' && h <= 'f') ? h - 'a' + 10 : (h >= 'A' && h <= 'F') ? h - 'A' + 10 : -1;
      if (digit < 0) return base::InvalidArgumentError("an unknown escape in a string");
      code = code * 16 + static_cast<char32_t>(digit);
      if (code > 0x10FFFF) return base::InvalidArgumentError("an escape past U+10FFFF in a string");
    }
    if (!appendUtf8(code, out)) return base::InvalidArgumentError("an escape of no character in a string");
    pos_ += 1 + width;
    return {};
  }

  std::string_view line_;
  size_t pos_ = 0;
};

base::Result<std::vector<std::string>> tableHeader(LineReader& reader) {
  if (reader.consume('[')) return base::InvalidArgumentError("arrays of tables are not supported");
  std::vector<std::string> name;
  for (;;) {
    reader.skipBlanks();
    auto part = reader.key();
    if (!part.ok()) return part.error();
    name.push_back(std::move(*part));
    reader.skipBlanks();
    if (reader.consume(']')) break;
    if (!reader.consume('.')) return base::InvalidArgumentError("a table header must be [NAME] or [NAME.NAME]");
  }
  if (!reader.restIsComment()) return base::InvalidArgumentError("text after a table header");
  return name;
}

}  // namespace

base::Result<std::vector<TomlTable>> ReadToml(std::string_view text) {
  std::vector<TomlTable> tables(1);
  std::map<std::vector<std::string>, size_t> headers;  // each table's header line
  std::map<std::string, size_t> keys;                  // the current table's keys and their lines
  size_t lineNumber = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    start = end + 1;
    ++lineNumber;
    auto failed = [&](const base::Error& err) {
      return base::InvalidArgumentError(std::to_string(lineNumber) + ": " + err.message());
    };
    LineReader reader(line);
    reader.skipBlanks();
    if (reader.restIsComment()) continue;
    if (reader.consume('[')) {
      auto name = tableHeader(reader);
      if (!name.ok()) return failed(name.error());
      auto [first, added] = headers.emplace(*name, lineNumber);
      if (!added) {
        return failed(base::InvalidArgumentError("a table repeated (first on line " + std::to_string(first->second) +
                                                 ")"));
      }
      tables.push_back({.name = std::move(*name), .line = lineNumber, .entries = {}});
      keys.clear();
      continue;
    }
    auto key = reader.key();
    if (!key.ok()) return failed(base::InvalidArgumentError("not a key = value line"));
    reader.skipBlanks();
    if (reader.peek() == '.') return failed(base::InvalidArgumentError("dotted keys are not supported"));
    if (!reader.consume('=')) return failed(base::InvalidArgumentError("not a key = value line"));
    reader.skipBlanks();
    auto entry = reader.value();
    if (!entry.ok()) return failed(entry.error());
    if (!reader.restIsComment()) return failed(base::InvalidArgumentError("text after a value"));
    auto [first, added] = keys.emplace(*key, lineNumber);
    if (!added) {
      return failed(base::InvalidArgumentError("a key repeated (first on line " + std::to_string(first->second) + ")"));
    }
    entry->key = std::move(*key);
    entry->line = lineNumber;
    tables.back().entries.push_back(std::move(*entry));
  }
  return tables;
}

}  // namespace probe
