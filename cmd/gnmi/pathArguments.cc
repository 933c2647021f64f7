#include "cmd/gnmi/pathArguments.h"

#include <CLI/CLI.hpp>

#include <string_view>

namespace probe {

namespace {

bool originChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// "NAME:/..." with a NAME of origin characters; a path text starts with "/"
// or a name followed by "/" or "[", so it never reads as one.
OriginPath split(const std::string& text, const std::string& defaultOrigin) {
  const size_t colon = text.find(":/");
  if (colon == std::string::npos || colon == 0) return {defaultOrigin, text};
  for (size_t i = 0; i < colon; ++i) {
    if (!originChar(text[i])) return {defaultOrigin, text};
  }
  return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace

void PathOperands::Add(CLI::App& app, const char* description) {
  app.add_option("path", operands, description);
  app.add_option("--path", options, "a path, as the operands are; repeatable. ORIGIN:PATH sets its origin")
      ->allow_extra_args(false);
}

base::Result<std::vector<OriginPath>> OriginPaths(const PathOperands& given, const std::string& defaultOrigin) {
  std::vector<OriginPath> paths;
  for (const std::vector<std::string>* texts : {&given.operands, &given.options}) {
    for (const std::string& text : *texts) paths.push_back(split(text, defaultOrigin));
  }
  if (paths.empty()) return base::InvalidArgumentError("give at least one path, as an operand or with --path");
  return paths;
}

}  // namespace probe
