/*
 * Turns path text into gNMI Path messages and back. Text is first cut at its top-level slashes
 * with the escapes left in, then each piece is parsed into a name and keys, which is where escapes
 * are removed; unescaping before the split would lose which slashes were literal. Writing goes the
 * other way and puts escapes back. Splitting accepts any text, so malformed keys show up only when
 * the elements are parsed.
 */
#include "gnmiclient/path.h"

#include <algorithm>
#include <cstdint>

#include "gnmiclient/internal/path.h"
#include "platform/base/quote.h"
#include "platform/base/slashPath.h"
#include "platform/base/utf8.h"

// `element` is the older path form, deprecated in the protocol and still
// written and read on purpose for targets that predate `elem`.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace gnmi {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

base::Error keyError(std::string_view what, std::string_view s) {
  return base::UnknownError("failed to find " + std::string(what) + " in " + base::Quote(s));
}

}  // namespace

// Scans once with two flags: inside brackets, and just after a live backslash. In
// "interface[name=1/2]/state" the slash at 16 is passed over and 19 is returned. With no separator
// the result is the size, so the caller takes all that is left.
size_t nextTokenIndex(std::string_view path) {
  bool inBrackets = false;
  bool escape = false;
  for (size_t i = 0; i < path.size(); ++i) {
    switch (path[i]) {
      case '[':
        inBrackets = true;
        escape = false;
        break;
      case ']':
        if (!escape) inBrackets = false;
        escape = false;
        break;
      case '\\':
        // Toggling lets a doubled backslash stand for a literal one, so a slash after the pair
        // still splits.
        escape = !escape;
        break;
      case '/':
        if (!inBrackets && !escape) return i;
        escape = false;
        break;
      default:
        escape = false;
    }
  }
  return path.size();
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> elements;
  if (path.starts_with('/')) path.remove_prefix(1);
  // Each pass consumes a token, a slash or both, so the loop ends. A doubled slash yields an empty
  // element: "a//b" gives "a", "" and "b".
  while (!path.empty()) {
    const size_t i = nextTokenIndex(path);
    elements.emplace_back(path.substr(0, i));
    path.remove_prefix(i);
    if (path.starts_with('/')) path.remove_prefix(1);
  }
  return elements;
}

std::vector<std::vector<std::string>> SplitPaths(const std::vector<std::string>& paths) {
  std::vector<std::vector<std::string>> split;
  split.reserve(paths.size());
  for (const std::string& path : paths) split.push_back(SplitPath(path));
  return split;
}

// Returns the text before the first unescaped find, with escaping backslashes dropped. The index
// counts in s, not in the shortened text; -1 means find was not met and the text is all of s,
// unescaped.
UnescapedText findUnescaped(std::string_view s, char find) {
  const char stops[] = {find, '\\'};
  const size_t first = s.find_first_of(std::string_view(stops, 2));
  if (first == std::string_view::npos) return {std::string(s), -1};
  std::string text(s.substr(0, first));
  for (size_t i = first; i < s.size(); ++i) {
    const char c = s[i];
    if (c == find) return {std::move(text), static_cast<ptrdiff_t>(i)};
    // A lone backslash at the very end has nothing to escape and is kept.
    if (c == '\\' && i + 1 < s.size()) ++i;
    text.push_back(s[i]);
  }
  return {std::move(text), -1};
}

base::Result<ParsedKey> parseKey(std::string_view s) {
  if (!s.starts_with('[')) return keyError("opening '['", s);
  UnescapedText key = findUnescaped(s.substr(1), '=');
  if (key.index == -1) return keyError("'='", s);
  if (key.text.empty()) return keyError("key name", s);
  // key.index counts from after the '[', so + 2 steps over both '[' and '='. For "[name=eth0]" it
  // is 4 and rhs starts at 6.
  const std::string_view rhs = s.substr(key.index + 2);
  UnescapedText value = findUnescaped(rhs, ']');
  if (value.index == -1) return keyError("']'", s);
  if (value.text.empty()) return keyError("key value", s);
  return ParsedKey{std::move(key.text), std::move(value.text), rhs.substr(value.index + 1)};
}

base::Error parseElement(std::string_view pathElement, PathElem& elem) {
  UnescapedText name = findUnescaped(pathElement, '[');
  // An empty name is refused only when a '[' follows it; an empty element passes.
  if (name.index != -1 && name.text.empty()) return keyError("element name", pathElement);
  elem.set_name(std::move(name.text));
  if (name.index == -1) return {};
  auto& keys = *elem.mutable_key();
  std::string_view keyPart = pathElement.substr(name.index);
  while (!keyPart.empty()) {
    base::Result<ParsedKey> key = parseKey(keyPart);
    if (!key.ok()) return key.error();
    // A key given twice keeps its last value.
    keys[std::move(key->key)] = std::move(key->value);
    // Whatever follows the ']' has to open another key: "a[b=c]d" fails on the next pass with "d".
    keyPart = key->next;
  }
  return {};
}

base::Result<Path> ParseGNMIElements(const std::vector<std::string>& elms) {
  Path path;
  path.mutable_elem()->Reserve(static_cast<int>(elms.size()));
  for (const std::string& element : elms) {
    if (base::Error err = parseElement(element, *path.add_elem()); err) return err;
  }
  path.mutable_element()->Assign(elms.begin(), elms.end());
  return path;
}

void writeSafeString(std::string& b, std::string_view s, char esc) {
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for ASCII.
    if (static_cast<uint8_t>(c) < 0x80) {
      if (c == esc || c == '\\') b.push_back('\\');
      b.push_back(c);
      ++i;
      continue;
    }
    // One U+FFFD for each byte that is not part of a valid sequence.
    if (const base::Rune rune = base::DecodeRune(s.substr(i)); rune.valid) {
      b.append(s.substr(i, rune.length));
      i += rune.length;
    } else {
      b.append(kReplacementCharacter);
      ++i;
    }
  }
}

std::string strPathV04(const Path& path) {
  using KeyEntry = google::protobuf::Map<std::string, std::string>::value_type;
  std::string b;
  std::vector<const KeyEntry*> keys;
  for (const PathElem& elem : path.elem()) {
    b.push_back('/');
    writeSafeString(b, elem.name(), '/');
    // The map's own order is unspecified; the text must not depend on it.
    keys.clear();
    for (const KeyEntry& entry : elem.key()) keys.push_back(&entry);
    std::sort(keys.begin(), keys.end(), [](const KeyEntry* a, const KeyEntry* b) { return a->first < b->first; });
    for (const KeyEntry* entry : keys) {
      b.push_back('[');
      b.append(entry->first);
      b.push_back('=');
      writeSafeString(b, entry->second, ']');
      b.push_back(']');
    }
  }
  return b;
}

std::string strPathV03(const Path& path) {
  std::string b;
  for (const std::string& element : path.element()) {
    b.push_back('/');
    b.append(element);
  }
  return b;
}

std::string StrPath(const Path* path) {
  if (path == nullptr) return "/";
  if (path->elem_size() > 0) return strPathV04(*path);
  if (path->element_size() > 0) return strPathV03(*path);
  return "/";
}

std::string JoinedPath(std::string_view prefixText, const Path* path) {
  std::string joined(prefixText);
  // Both sides may bring their own slashes: "/a" and "/b" make "/a//b" until cleaned.
  joined.push_back('/');
  joined += StrPath(path);
  return base::CleanSlashPath(joined);
}

}  // namespace gnmi
