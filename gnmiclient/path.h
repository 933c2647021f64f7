#pragma once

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

// JoinedPath is the path under a prefix as every output shows it: prefixText
// (StrPath of the prefix) and StrPath(path) joined with "/" and normalised as
// a slash path (base::CleanSlashPath).
std::string JoinedPath(std::string_view prefixText, const Path* path);

}  // namespace gnmi
