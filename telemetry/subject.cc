/*
 * Builds the dotted NATS subject of a path by escaping each name and key value into a token of its
 * own, so that a dot inside a value never adds a level. ValidSubjectPrefix checks the one part
 * that Subject copies without escaping.
 */
#include "telemetry/subject.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "telemetry/update.h"

namespace telemetry {

namespace {

// '%' is excluded although NATS allows it: left bare, it could not be told from the start of an
// escape.
bool plain(unsigned char c) { return c > 0x20 && c < 0x7f && c != '.' && c != '*' && c != '>' && c != '%'; }

}  // namespace

std::string SubjectToken(std::string_view text) {
  // A lone "%" cannot come from escaping, which puts two digits after each '%'.
  if (text.empty()) return "%";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (plain(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

std::string Subject(std::string_view prefix, std::string_view target, std::span<const gnmi::PathElem* const> path) {
  std::string out(prefix);
  out += '.';
  out += SubjectToken(target);
  std::vector<std::pair<std::string_view, std::string_view>> keys;
  for (const gnmi::PathElem* elem : path) {
    out += '.';
    out += SubjectToken(BareName(elem->name()));
    keys.clear();
    for (const auto& [name, value] : elem->key()) keys.emplace_back(name, value);
    // A protobuf map has no fixed iteration order; sorting by key name gives the same path the
    // same subject each time.
    std::sort(keys.begin(), keys.end());
    for (const auto& [name, value] : keys) {
      out += '.';
      out += SubjectToken(value);
    }
  }
  return out;
}

bool ValidSubjectPrefix(std::string_view prefix) {
  if (prefix.empty()) return false;
  size_t start = 0;
  for (;;) {
    const size_t dot = prefix.find('.', start);
    // Without a further dot the count is npos and the token runs to the end. A leading, trailing
    // or doubled dot shows up as an empty token.
    const std::string_view token = prefix.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (token.empty()) return false;
    for (char c : token) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte <= 0x20 || byte == 0x7f || c == '*' || c == '>') return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace telemetry
