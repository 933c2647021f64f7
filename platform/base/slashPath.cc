/*
 * Normalises a slash-separated path in one pass from left to right, appending elements to out and
 * cutting it back at "..", without consulting the file system.
 */
#include "platform/base/slashPath.h"

#include <algorithm>

namespace base {

std::string CleanSlashPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::string out = rooted ? "/" : "";
  // Leading ".." elements of a relative path cannot be removed; backtracking
  // stops at this length.
  size_t floor = out.size();
  size_t i = 0;
  while (i < path.size()) {
    const size_t end = std::min(path.find('/', i), path.size());
    const std::string_view element = path.substr(i, end - i);
    i = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (out.size() > floor) {
        const size_t cut = out.rfind('/');
        // "a/b" is cut to "a"; "a" has no slash and falls back to floor 0; "/a" finds its slash at
        // 0, below floor 1, and so keeps the root.
        out.resize(cut == std::string::npos || cut < floor ? floor : cut);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        floor = out.size();
      }
      continue;
    }
    if (out.size() > (rooted ? 1u : 0u)) out += '/';
    out.append(element);
  }
  return out.empty() ? "." : out;
}

}  // namespace base
