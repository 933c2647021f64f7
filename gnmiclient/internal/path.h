#pragma once

// The steps of the path text syntax behind gnmiclient/path.h; for the
// toolkit's own files and their tests only.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/result.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// The position of the first slash that separates elements, or path.size().
size_t nextTokenIndex(std::string_view path);

// The unescaped text before the first unescaped byte `find`, and that byte's
// position in s (-1 when there is none).
struct UnescapedText {
  std::string text;
  ptrdiff_t index;
};
UnescapedText findUnescaped(std::string_view s, char find);

// Fills elem with the unescaped name and keys of one element text.
base::Error parseElement(std::string_view pathElement, PathElem& elem);

// One [key=value] from the start of s, and the text after its "]".
struct ParsedKey {
  std::string key;
  std::string value;
  std::string_view next;
};
base::Result<ParsedKey> parseKey(std::string_view s);

std::string strPathV04(const Path& path);
std::string strPathV03(const Path& path);

// Appends s to b with a backslash before esc and before every backslash; bytes
// that do not start a valid UTF-8 sequence become U+FFFD.
void writeSafeString(std::string& b, std::string_view s, char esc);

}  // namespace gnmi
