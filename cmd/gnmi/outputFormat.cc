/*
 * Offers the output formats a subcommand allows and turns the chosen name into its enum value. The
 * option itself only stores text; ParseFormat checks it afterwards against the allowed names.
 */
#include "cmd/gnmi/outputFormat.h"

#include <CLI/CLI.hpp>

#include "platform/base/named.h"

namespace probe {

namespace {

constexpr base::Named<OutputFormat> kFormats[] = {
    {"text", OutputFormat::kText}, {"json", OutputFormat::kJson}, {"tree", OutputFormat::kTree},
    {"prototext", OutputFormat::kPrototext}};

std::string joined(std::span<const std::string_view> names) {
  std::string text;
  for (std::string_view name : names) text += (text.empty() ? "" : ", ") + std::string(name);
  return text;
}

}  // namespace

void AddFormatOption(CLI::App& app, std::string& format, std::span<const std::string_view> allowed) {
  // The default shown in the help is the value format holds at this call, so the caller sets it
  // first.
  app.add_option("--format", format, "output: " + joined(allowed))->capture_default_str();
}

base::Result<OutputFormat> ParseFormat(const std::string& text, std::span<const std::string_view> allowed) {
  for (std::string_view name : allowed) {
    if (name != text) continue;
    // An allowed name that kFormats lacks ends in the usage error below.
    if (const auto format = base::FindNamed(kFormats, name)) return *format;
  }
  return base::InvalidArgumentError("--format: must be one of " + joined(allowed));
}

}  // namespace probe
