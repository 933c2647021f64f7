#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// The path text syntax: "/interfaces/interface[name=*]/name" names elements
// separated by slashes, each a name and zero or more [key=value] pairs; a
// backslash escapes the byte after it. All functions are pure and thread-safe.

// SplitPath returns the element texts of path, escapes and keys kept. Slashes
// inside brackets or after a backslash do not split; one leading slash and one
// slash ending the text are dropped ("" and "/" give none). Never fails.
std::vector<std::string> SplitPath(std::string_view path);

// SplitPaths is SplitPath of each text, in order.
std::vector<std::vector<std::string>> SplitPaths(const std::vector<std::string>& paths);

// ParseGNMIElements returns a Path whose `element` holds elms verbatim and whose
// `elem` holds each element's unescaped name and keys; origin and target stay
// empty. On the first malformed element it returns that element's error
// ("failed to find ... in %q") and no path.
base::Result<Path> ParseGNMIElements(const std::vector<std::string>& elms);

// StrPath writes path as text: "/" for none or an empty path; the `elem` form
// when present (names escaping "/", key values escaping "]", backslashes
// doubled, keys in byte order), else "/" and the `element` texts joined by "/".
// Never writes origin or target.
std::string StrPath(const Path* path);

// Internal helpers, declared here for their tests.

// The position of the first slash that separates elements, or path.size().
size_t nextTokenIndex(std::string_view path);

// The unescaped text before the first unescaped byte `find`, and that byte's
// position in s (-1 when there is none).
struct unescapedText {
  std::string text;
  ptrdiff_t index;
};
unescapedText findUnescaped(std::string_view s, char find);

// Fills elem with the unescaped name and keys of one element text.
base::Error parseElement(std::string_view pathElement, PathElem& elem);

// One [key=value] from the start of s, and the text after its "]".
struct parsedKey {
  std::string key;
  std::string value;
  std::string_view next;
};
base::Result<parsedKey> parseKey(std::string_view s);

std::string strPathV04(const Path& path);
std::string strPathV03(const Path& path);

// Appends s to b with a backslash before esc and before every backslash; bytes
// that do not start a valid UTF-8 sequence become U+FFFD.
void writeSafeString(std::string& b, std::string_view s, char esc);

}  // namespace gnmi
