/*
 * Checks JSON documents against the catalogue model without using the connection it is handed.
 * Check turns the option texts into format_ and path_, which Run reads, so Check has to succeed
 * first; a bad option is thus returned before a document is opened. Run takes the files in order:
 * each gets a fresh tree, its decoding and validation violations are gathered in one list, and
 * that list is written as text or JSON before the next file is read.
 */
#include "cmd/gnmi/validate.h"

#include <CLI/CLI.hpp>

#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "gnmiclient/path.h"
#include "nucleus/catalogueModel.h"
#include "nucleus/violationText.h"
#include "platform/base/boundedFile.h"
#include "platform/yang/dataDecode.h"
#include "platform/yang/dataValidate.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json"};
constexpr std::string_view kStandardInput = "-";

std::string violationsText(const std::string& file, const yang::Violations& violations) {
  if (violations.empty()) return file + ": valid\n";
  std::string out;
  for (const yang::Violation& violation : violations) out += file + ": " + violation.Text() + "\n";
  return out + file + ": " + std::to_string(violations.size()) +
         (violations.size() == 1 ? " violation\n" : " violations\n");
}

// JsonString supplies the quotes around each string, so none are added here; with no violations
// the array is left empty.
std::string violationsJson(const std::string& file, const yang::Violations& violations) {
  std::string out = "{\"file\":" + JsonString(file) + ",\"valid\":" + (violations.empty() ? "true" : "false") +
                    ",\"violations\":[";
  for (size_t i = 0; i < violations.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"path\":" + JsonString(violations[i].path) + ",\"reason\":" + JsonString(violations[i].reason) + "}";
  }
  return out + "]}\n";
}

class Validate final : public Subcommand {
 public:
  // CLI11 keeps references to these members and fills them while parsing, so this object must
  // outlive the parse.
  void AddOptions(CLI::App& app) override {
    app.add_option("file", files_, "RFC 7951 JSON documents to check; - reads standard input")->required();
    app.add_option("--path", pathText_, "path of the node the documents hold (default: the top)");
    app.add_flag("--config-only", configOnly_, "refuse state data (config false nodes)");
    app.add_flag("--complete", complete_,
                 "the documents are whole configurations: also check mandatory leaves, min- and max-elements "
                 "and every leafref target");
    AddFormatOption(app, formatText_, kFormats);
  }

  base::Error Check(const Connection&) override {
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    // The first read uses up standard input, so a second - would find nothing left: "- a.json -"
    // counts 2 and is refused.
    if (std::count(files_.begin(), files_.end(), kStandardInput) > 1) {
      return base::InvalidArgumentError("validate: standard input (-) can be read once only");
    }
    auto path = gnmi::ParseGNMIElements(gnmi::SplitPath(pathText_));
    if (!path.ok()) return base::InvalidArgumentError("--path: " + path.error().message());
    // This tree holds no data and serves only to look the path up in the schema.
    const yang::DataTree tree(nucleus::CatalogueModel());
    if (auto node = tree.FindSchema({}, *path); !node.ok()) {
      return base::InvalidArgumentError("--path: " + node.error().message());
    }
    path_ = std::move(*path);
    return {};
  }

  int Run(const Connection&) override {
    int status = 0;
    for (const std::string& file : files_) {
      const bool input = file == kStandardInput;
      auto text = base::ReadBoundedFile(input ? "/dev/stdin" : file, kValidateFileLimit);
      if (!text.ok()) {
        ReportError(text.error().message());
        // An unreadable file sets 2 even over an earlier 1, and the loop goes on to the next file.
        status = 2;
        continue;
      }
      const std::string name = input ? "standard input" : file;
      const yang::Violations violations = check(*text);
      if (base::Error err = WriteStdout(format_ == OutputFormat::kJson ? violationsJson(name, violations)
                                                                       : violationsText(name, violations));
          err) {
        ReportError(err.message());
        // Unlike a failed read, a failed write ends the run, leaving the remaining files
        // unchecked.
        return 2;
      }
      // Only a status of 0 is raised to 1, so an unreadable file followed by an invalid one still
      // gives 2.
      if (!violations.empty() && status == 0) status = 1;
    }
    return status;
  }

 private:
  yang::Violations check(std::string_view text) const {
    yang::DataTree tree(nucleus::CatalogueModel());
    yang::Violations violations = yang::DecodeJson(tree, {}, path_, text, yang::DecodeMode::kMerge,
                                                   {.ietf = true, .configOnly = configOnly_});
    // Runs even after decoding violations, on whatever the tree then holds, so both kinds are
    // reported together, decoding ones first.
    yang::Violations more = yang::ValidateTree(tree, {.configOnly = configOnly_, .complete = complete_});
    violations.insert(violations.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    for (yang::Violation& violation : violations) violation = nucleus::SaidOnce(std::move(violation));
    return violations;
  }

  std::vector<std::string> files_;
  std::string pathText_;
  gnmi::Path path_;
  bool configOnly_ = false, complete_ = false;
  // Check parses this even when the option is not given, so the default must be one of kFormats.
  std::string formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
};

}  // namespace

std::unique_ptr<Subcommand> MakeValidate() { return std::make_unique<Validate>(); }

}  // namespace probe
