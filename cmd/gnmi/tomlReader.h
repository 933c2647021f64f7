#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"

namespace probe {

// The part of TOML (v1.0) a settings file needs: comments, table headers
// ("[targets.leaf1]", parts bare or quoted), and one "key = value" a line
// whose value is a string (basic or literal, one line), a boolean, a decimal
// integer or an array of strings on one line. Other arrays, inline tables,
// dotted keys, multi-line strings, floats and dates are refused rather than
// misread.
struct TomlEntry {
  enum class Kind { kString, kBoolean, kInteger, kStrings };
  std::string key;
  std::string value;  // a string decoded; "true"/"false"; an integer's digits, without "_"; "" for an array
  std::vector<std::string> items;  // an array's strings, decoded
  Kind kind = Kind::kString;
  size_t line = 0;
};

struct TomlTable {
  std::vector<std::string> name;  // empty for the top level
  size_t line = 0;                // of its header; 0 for the top level
  std::vector<TomlEntry> entries;  // in file order
};

// The top-level table first, then each table in the order of its header.
// Errors are "LINE: reason" and never repeat the text, which may be anything
// (a password file named by mistake): a repeated key or table, a line that is
// not "key = value", a value of an unsupported kind.
base::Result<std::vector<TomlTable>> ReadToml(std::string_view text);

}  // namespace probe
