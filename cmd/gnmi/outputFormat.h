#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace CLI {
class App;
}  // namespace CLI

namespace probe {

// --format: text for people, json (one object per line) for scripts, tree
// where a model applies, prototext (protobuf text form) to see the messages.
enum class OutputFormat { kText, kJson, kTree, kPrototext };

// Adds --format to app, offering the formats named in allowed.
void AddFormatOption(CLI::App& app, std::string& format, std::span<const std::string_view> allowed);

// The format named by text, when it is one of allowed; a usage error otherwise.
base::Result<OutputFormat> ParseFormat(const std::string& text, std::span<const std::string_view> allowed);

}  // namespace probe
