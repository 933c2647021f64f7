/*
 * Checks JSON text and lays it out anew without building a tree, so member order, duplicate names
 * and the spelling of numbers and strings survive. strJSON picks the layout and runs one Formatter
 * over the text. Its run() alternates between reading a value and deciding what may follow it,
 * while the helpers advance pos_ and append to out_ in step. The open brackets on stack_ settle
 * both which closing bracket fits and how far a line is indented. The first failure fills error_
 * and passes false up to run(), after which the partial output is dropped.
 */
#include "gnmiclient/internal/jsonText.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/base/quote.h"

namespace gnmi {

namespace {

// Indented output grows with depth times lines; the bound keeps hostile input
// from turning a few kilobytes into gigabytes.
constexpr size_t kMaxDepth = 10000;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 'x' for a printable character, '\n' or '\x01' style escapes otherwise.
std::string quoteChar(char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  const std::string quoted = base::Quote(std::string_view(&c, 1));
  std::string text(1, '\'');
  // Leaves out the first and last characters of quoted, which are its own quote marks.
  text.append(quoted, 1, quoted.size() - 2);
  text.push_back('\'');
  return text;
}

// One pass that checks the grammar and writes the output together. Nesting
// lives on an explicit stack, so depth costs memory, never call frames.
class Formatter {
 public:
  Formatter(std::string_view in, bool indent) : in_(in), indent_(indent) { out_.reserve(in.size() + in.size() / 2); }

  // True with the text in output(), or false with the cause in error().
  bool run() {
    skipSpace();
    bool expectValue = true;
    for (;;) {
      if (expectValue) {
        if (!value(expectValue)) return false;
        continue;
      }
      // Remembered so that indented output can keep the white space after the top-level value:
      // "[1,2]\n" keeps its line break, while "[1]\n", printed compactly, loses it.
      const size_t valueEnd = pos_;
      skipSpace();
      if (stack_.empty()) {
        if (pos_ < in_.size()) return invalid("after top-level value");
        if (indent_) out_.append(in_.substr(valueEnd));
        return true;
      }
      if (pos_ == in_.size()) return endOfInput();
      const char top = stack_.back();
      const char c = in_[pos_];
      if (c == ',') {
        out_.push_back(',');
        ++pos_;
        newline();
        skipSpace();
        if (top == '{' && !memberName()) return false;
        // A value is now required, so "[1,]" fails at the bracket; in an object, memberName has
        // already refused a closing brace after the comma.
        expectValue = true;
      } else if (c == closing(top)) {
        // Popped before the line break, so the bracket lines up with the line that opened it.
        stack_.pop_back();
        newline();
        out_.push_back(c);
        ++pos_;
      } else {
        return invalid(top == '{' ? "after object key:value pair" : "after array element");
      }
    }
  }

  std::string& output() { return out_; }
  const std::string& error() const { return error_; }

 private:
  static char closing(char open) { return open == '{' ? '}' : ']'; }

  // One value at pos_; expectValue stays true when a container opened with a
  // first member or element still to come.
  bool value(bool& expectValue) {
    if (pos_ == in_.size()) return endOfInput();
    const char c = in_[pos_];
    expectValue = false;
    switch (c) {
      case '{':
      case '[':
        return open(c, expectValue);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        if (c == '-' || isDigit(c)) return number();
        return invalid("looking for beginning of value");
    }
  }

  bool open(char c, bool& expectValue) {
    // Tested before the empty-container shortcut, so container 10001 in a nest fails even if it is
    // empty.
    if (stack_.size() >= kMaxDepth) return fail("exceeded max depth");
    out_.push_back(c);
    ++pos_;
    skipSpace();
    // An empty container is written as {} or [] on one line and never reaches the stack.
    if (pos_ < in_.size() && in_[pos_] == closing(c)) {
      out_.push_back(closing(c));
      ++pos_;
      return true;
    }
    // Pushed before the line break, so the first item is already indented one level deeper.
    stack_.push_back(c);
    newline();
    if (c == '{' && !memberName()) return false;
    expectValue = true;
    return true;
  }

  // A member's name and colon, leaving pos_ at its value.
  bool memberName() {
    if (pos_ == in_.size()) return endOfInput();
    if (in_[pos_] != '"') return invalid("looking for beginning of object key string");
    if (!string()) return false;
    skipSpace();
    if (pos_ == in_.size()) return endOfInput();
    if (in_[pos_] != ':') return invalid("after object key");
    out_.append(indent_ ? ": " : ":");
    ++pos_;
    skipSpace();
    return true;
  }

  bool string() {
    const size_t start = pos_++;
    for (;;) {
      if (pos_ == in_.size()) return endOfInput();
      const char c = in_[pos_];
      if (c == '"') break;
      if (c == '\\') {
        if (++pos_ == in_.size()) return endOfInput();
        const char escaped = in_[pos_];
        if (escaped == 'u') {
          for (int i = 0; i < 4; ++i) {
            if (++pos_ == in_.size()) return endOfInput();
            if (!isHexDigit(in_[pos_])) return invalid("in \\u hexadecimal character escape");
          }
        } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
          return invalid("in string escape code");
        }
      } else if (static_cast<uint8_t>(c) < 0x20) {
        return invalid("in string literal");
      }
      ++pos_;
    }
    ++pos_;
    out_.append(in_.substr(start, pos_ - start));
    return true;
  }

  void digits() {
    while (pos_ < in_.size() && isDigit(in_[pos_])) ++pos_;
  }

  // A digit must follow; the number's end is decided by what comes after it.
  bool requireDigit(const char* where) {
    if (pos_ == in_.size()) return endOfInput();
    if (!isDigit(in_[pos_])) return invalid(where);
    return true;
  }

  bool number() {
    const size_t start = pos_;
    if (in_[pos_] == '-') {
      ++pos_;
      if (!requireDigit("in numeric literal")) return false;
    }
    // A digit is certain at pos_ here, through value() or the check after the minus sign. A
    // leading 0 ends the integer part, so "01" fails at the 1 with "after top-level value".
    if (in_[pos_] == '0') {
      ++pos_;
    } else {
      digits();
    }
    if (pos_ < in_.size() && in_[pos_] == '.') {
      ++pos_;
      if (!requireDigit("after decimal point in numeric literal")) return false;
      digits();
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
      if (!requireDigit("in exponent of numeric literal")) return false;
      digits();
    }
    out_.append(in_.substr(start, pos_ - start));
    return true;
  }

  bool literal(std::string_view word) {
    // Input that stops early, such as "nul", is an unexpected end, while "nulx" names the x and
    // the expected l.
    for (const char expected : word) {
      if (pos_ == in_.size()) return endOfInput();
      if (in_[pos_] != expected) {
        return invalid("in literal " + std::string(word) + " (expecting " + quoteChar(expected) + ")");
      }
      ++pos_;
    }
    out_.append(word);
    return true;
  }

  void skipSpace() {
    while (pos_ < in_.size() && isSpace(in_[pos_])) ++pos_;
  }

  void newline() {
    if (!indent_) return;
    out_.push_back('\n');
    // Two spaces for each container still open.
    out_.append(2 * stack_.size(), ' ');
  }

  // Reads the character at pos_, so callers must first rule out the end of the input.
  bool invalid(const std::string& where) { return fail("invalid character " + quoteChar(in_[pos_]) + " " + where); }
  bool endOfInput() { return fail("unexpected end of JSON input"); }
  bool fail(std::string description) {
    error_ = std::move(description);
    return false;
  }

  // Only a view: the text must outlive the Formatter.
  const std::string_view in_;
  const bool indent_;
  size_t pos_ = 0;
  std::vector<char> stack_;
  std::string out_;
  std::string error_;
};

}  // namespace

std::string strJSON(std::string_view inJSON) {
  // A comma anywhere, even inside a string, selects the indented layout. { "a": 1 } becomes
  // {"a":1} on one line, while [1,2] is spread over four lines.
  Formatter json(inJSON, inJSON.find(',') != std::string_view::npos);
  if (json.run()) return std::move(json.output());
  // The input follows the error line unchanged, so nothing of it is lost to the reader.
  std::string text = "(error unmarshalling json: " + json.error() + ")\n";
  text.append(inJSON);
  return text;
}

}  // namespace gnmi
