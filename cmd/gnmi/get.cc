#include "cmd/gnmi/get.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/treeOutput.h"
#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "platform/base/quote.h"
#include "platform/base/slashPath.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json", "tree"};

struct DataTypeName {
  std::string_view name;
  gnmi::GetRequest::DataType type;
};
constexpr DataTypeName kDataTypes[] = {{"all", gnmi::GetRequest::ALL},
                                       {"config", gnmi::GetRequest::CONFIG},
                                       {"state", gnmi::GetRequest::STATE},
                                       {"operational", gnmi::GetRequest::OPERATIONAL}};

std::string joinedPath(const std::string& prefix, const gnmi::Path* path) {
  return base::CleanSlashPath(prefix + "/" + gnmi::StrPath(path));
}

// A device's text must not drive the reader's terminal or forge a line: what
// is not printable is escaped. A JSON value keeps the line ends of its
// indentation (its strings cannot hold raw controls).
std::string shownValue(const gnmi::Update& update) {
  const std::string text = gnmi::StrUpdateVal(update);
  const bool json = update.has_val() && (update.val().value_case() == gnmi::TypedValue::kJsonVal ||
                                         update.val().value_case() == gnmi::TypedValue::kJsonIetfVal);
  if (!json) return base::EscapeNonPrintable(text);
  std::string out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out += base::EscapeNonPrintable(std::string_view(text).substr(start, end - start)) + "\n";
  }
  return out + base::EscapeNonPrintable(std::string_view(text).substr(start));
}

// "PATH = VALUE" per update, "Deleted PATH" per delete, paths joined with the
// notification's prefix as the subscription lines join them.
std::string notificationText(const gnmi::Notification& notification) {
  const std::string prefix = gnmi::StrPath(notification.has_prefix() ? &notification.prefix() : nullptr);
  std::string out;
  for (const gnmi::Update& update : notification.update()) {
    out += base::EscapeNonPrintable(joinedPath(prefix, update.has_path() ? &update.path() : nullptr)) + " = " +
           shownValue(update) + "\n";
  }
  for (const gnmi::Path& path : notification.delete_()) {
    out += "Deleted " + base::EscapeNonPrintable(joinedPath(prefix, &path)) + "\n";
  }
  return out;
}

class Get final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("path", paths_, "paths to get, e.g. /interfaces/interface[name=*]/state")->required();
    app.add_option("--prefix", prefix_, "path put in front of every path");
    app.add_option("--origin", origin_, "origin of every path");
    app.add_option("--target", target_, "target named in the prefix");
    app.add_option("--type", type_, "data asked for: all, config, state, operational")->capture_default_str();
    AddFormatOption(app, formatText_, kFormats);
  }

  base::Error Check(const Connection& connection) override {
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    auto request = gnmi::NewGetRequest(gnmi::SplitPaths(paths_), origin_);
    if (!request.ok()) return base::InvalidArgumentError(request.error().message());
    if (!prefix_.empty() || !target_.empty()) {
      auto prefix = gnmi::ParseGNMIElements(gnmi::SplitPath(prefix_));
      if (!prefix.ok()) return base::InvalidArgumentError("--prefix: " + prefix.error().message());
      prefix->set_target(target_);
      *request->mutable_prefix() = std::move(*prefix);
    }
    const DataTypeName* type = nullptr;
    for (const DataTypeName& entry : kDataTypes) {
      if (entry.name == type_) type = &entry;
    }
    if (type == nullptr) return base::InvalidArgumentError("--type: must be one of all, config, state, operational");
    request->set_type(type->type);
    if (connection.encoding) request->set_encoding(*connection.encoding);
    request_ = std::make_shared<gnmi::GetRequest>(std::move(*request));
    return {};
  }

  int Run(const Connection& connection) override {
    std::shared_ptr<gnmi::Config> config = ToolkitConfig(connection);
    base::Context ctx = CallContext(connection, config);
    if (format_ == OutputFormat::kTree) return PrintAnswerTree(ctx, request_);
    auto client = gnmi::Dial(*config);
    if (!client.ok()) {
      ReportError(client.error().message());
      return 1;
    }
    auto response = (*client)->Get(ctx, *request_);
    if (!response.ok()) {
      ReportError(response.error().message());
      return 1;
    }
    for (const gnmi::Notification& notification : response->notification()) {
      if (base::Error err = WriteStdout(format_ == OutputFormat::kJson ? NotificationJson(notification) + "\n"
                                                                       : notificationText(notification));
          err) {
        ReportError(err.message());
        return 1;
      }
    }
    return 0;
  }

 private:
  std::vector<std::string> paths_;
  std::string prefix_, origin_, target_, type_ = "all", formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
  std::shared_ptr<gnmi::GetRequest> request_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeGet() { return std::make_unique<Get>(); }

}  // namespace probe
