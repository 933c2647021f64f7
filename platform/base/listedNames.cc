/*
 * Joins the leading names with commas and counts the rest: ten names give eight, then " and 2
 * more"; none give "".
 */
#include "platform/base/listedNames.h"

namespace base {

std::string ListedNames(std::span<const std::string> names) {
  std::string text;
  for (size_t i = 0; i < names.size() && i < kListedNames; ++i) text.append(i == 0 ? "" : ", ").append(names[i]);
  if (names.size() > kListedNames) text += " and " + std::to_string(names.size() - kListedNames) + " more";
  return text;
}

}  // namespace base
