/*
 * Serves `gnmi schema` from the model built into the binary; neither Check nor Run reads the
 * connection. Check settles the output format and refuses bad option combinations and malformed
 * paths, then Run looks the path up again and prints one of three things: completion words, search
 * matches or the node itself. The text is gathered in one string and written at the end, so a
 * failed lookup or search leaves stdout empty.
 */
#include "cmd/gnmi/schema.h"

#include <CLI/CLI.hpp>

#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/pathCompletion.h"
#include "cmd/gnmi/schemaView.h"
#include "generated/openconfig/yang.h"
#include "nucleus/catalogueModel.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json"};

class Schema final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("path", path_, "node to show, e.g. /interfaces/interface/config (keys are ignored); "
                                  "the root when none is given");
    app.add_option("--depth", depth_, "levels of children to show (0: the node alone)")
        ->capture_default_str()
        ->check(CLI::NonNegativeNumber);
    app.add_option("--search", search_, "list the nodes at or below PATH whose names hold WORD (any case)")
        ->type_name("WORD");
    // For the shell completion, which asks the binary so that it never
    // drifts from the model; not for people.
    app.add_option("--complete", complete_, "")->group("");
    AddFormatOption(app, formatText_, kFormats);
  }

  base::Error Check(const Connection&) override {
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    // Every name holds the empty word, so without this the whole subtree would be listed.
    if (search_ && search_->empty()) return base::InvalidArgumentError("--search: give a word to look for");
    // Run answers --complete before it looks at the other two, which would otherwise be dropped
    // silently.
    if (complete_ && (!path_.empty() || search_)) {
      return base::InvalidArgumentError("--complete: takes no PATH or --search");
    }
    // A malformed path is a usage error; one the model lacks is an answer.
    auto node = FindSchemaNode(openconfig::SchemaTree()->Root(), path_);
    if (!node.ok() && node.error().code() != base::Code::kNotFound) {
      return base::InvalidArgumentError(node.error().message());
    }
    return {};
  }

  int Run(const Connection&) override {
    const yang::SchemaNode& root = openconfig::SchemaTree()->Root();
    if (complete_) {
      std::string out;
      for (const std::string& word : CompletePath(root, *complete_)) out += word + "\n";
      // A failed write shows only in the status here; no message is reported.
      return WriteStdout(out) ? 1 : 0;
    }
    auto node = FindSchemaNode(root, path_);
    if (!node.ok()) {
      ReportError(node.error().message());
      return 1;
    }
    const bool json = format_ == OutputFormat::kJson;
    std::string out;
    if (search_) {
      for (const yang::SchemaNode* found : SearchSchema(**node, *search_)) {
        out += (json ? SchemaMatchJson(*found) : SchemaMatchText(*found)) + "\n";
      }
      // Each match adds at least its line end, so an empty text means that nothing matched.
      if (out.empty()) {
        ReportError("no node below " + SchemaPath(**node) + " has a name holding \"" + *search_ + "\"");
        return 1;
      }
    } else {
      // SchemaNodeText ends its own last line; the JSON object does not.
      out = json ? SchemaNodeJson(**node, depth_, nucleus::CatalogueModel()) + "\n"
                 : SchemaNodeText(**node, depth_, nucleus::CatalogueModel());
    }
    if (base::Error err = WriteStdout(out); err) {
      ReportError(err.message());
      return 1;
    }
    return 0;
  }

 private:
  std::string path_;
  int depth_ = 1;
  // Optional, so that an option given with an empty text differs from one not given.
  std::optional<std::string> search_, complete_;
  std::string formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
};

}  // namespace

std::unique_ptr<Subcommand> MakeSchema() { return std::make_unique<Schema>(); }

}  // namespace probe
