#include "cmd/gnmi/set.h"

#include <CLI/CLI.hpp>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>

#include <set>
#include <vector>

#include "cmd/gnmi/fleet.h"
#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/messageSize.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/callError.h"
#include "cmd/gnmi/pathTextShape.h"
#include "gnmiclient/client.h"
#include "gnmiclient/path.h"
#include "nucleus/gnmi_transport.h"
#include "nucleus/setValidation.h"
#include "nucleus/callContext.h"
#include "platform/base/boundedFile.h"
#include "platform/base/quote.h"
#include "platform/base/rfc3339.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json"};

// "OP PATH" of an operation, as a result names it.
std::string operationText(gnmi::UpdateResult::Operation op, const std::string& path) {
  return gnmi::UpdateResult::Operation_Name(op) + " " + path;
}

// The value as typed, or the content of the file after "@".
base::Result<std::string> valueText(const std::string& option, const std::string& value) {
  if (!value.starts_with("@")) return value;
  if (value.size() == 1) return base::InvalidArgumentError(option + ": no file named after \"@\"");
  auto content = base::ReadBoundedFile(value.substr(1), kSetValueFileLimit);
  if (!content.ok()) return base::InvalidArgumentError(option + ": " + content.error().message());
  return content;
}

// The encoding name NewSetRequest takes for --encoding; set sends JSON only.
base::Result<std::string> setEncoding(const Connection& connection) {
  if (!connection.encoding || *connection.encoding == gnmi::JSON_IETF) return std::string("json_ietf");
  if (*connection.encoding == gnmi::JSON) return std::string("json");
  return base::InvalidArgumentError("--encoding: set sends json or json_ietf");
}

std::string resultPath(const gnmi::SetResponse& response, const gnmi::UpdateResult& result) {
  return gnmi::JoinedPath(gnmi::StrPath(response.has_prefix() ? &response.prefix() : nullptr),
                          result.has_path() ? &result.path() : nullptr);
}

std::string operationName(const gnmi::UpdateResult& result) {
  return gnmi::UpdateResult::Operation_IsValid(result.op()) ? gnmi::UpdateResult::Operation_Name(result.op())
                                                            : std::to_string(result.op());
}

// The status of an answer written (0) or not (1, with the reason reported).
int written(const base::Error& err) {
  if (!err) return 0;
  ReportError(err.message());
  return 1;
}

class Set final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    // One value per occurrence: "--delete a b" must not delete b.
    auto repeatable = [&app](const char* name, std::vector<std::string>& values, const char* description) {
      app.add_option(name, values, description)->allow_extra_args(false);
    };
    repeatable("--delete", deletes_, "PATH to delete; repeatable. A target applies every delete, then every replace, "
                                     "then every update, each kind in the order given");
    repeatable("--replace", replaces_, "PATH=VALUE: the subtree at PATH becomes exactly VALUE; repeatable");
    repeatable("--update", updates_,
               "PATH=VALUE: VALUE is merged in at PATH; repeatable. VALUE is JSON text (RFC 7951), or @FILE for the "
               "content of FILE (at most 16 MiB); a text that is not JSON is taken as a string where the leaf is "
               "a string, an enumeration or an identity; --encoding json or json_ietf (default) says how it travels");
    app.add_option("--prefix", options_.Prefix, "path in front of every PATH");
    app.add_option("--origin", options_.Origin, "origin of every PATH");
    app.add_option("--target", options_.Target, "target named in the prefix");
    app.add_flag("--dry-run", dryRun_, "check, then print the SetRequest in protobuf text form; send nothing");
    app.add_flag("--no-validate", noValidate_, "send without checking the change against the model");
    AddFormatOption(app, formatText_, kFormats);
    maxMessage_.Add(app);
  }

  base::Error Check(const Connection& connection) override {
    if (base::Error err = maxMessage_.Check(); err) return err;
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    auto encoding = setEncoding(connection);
    if (!encoding.ok()) return encoding.error();
    options_.Encoding = *encoding;
    if (deletes_.empty() && replaces_.empty() && updates_.empty()) {
      return base::InvalidArgumentError("set: give at least one --delete, --replace or --update (see --help)");
    }
    for (const std::string& path : deletes_) options_.Changes.push_back({gnmi::SetOperation::Delete, path});
    for (const auto& [option, op, texts] : {std::tuple{"--replace", gnmi::SetOperation::Replace, &replaces_},
                                            std::tuple{"--update", gnmi::SetOperation::Update, &updates_}}) {
      for (const std::string& text : *texts) {
        auto pathValue = SplitPathValue(text);
        if (!pathValue.ok())
          return base::InvalidArgumentError(std::string(option) + ": " + pathValue.error().message());
        auto value = valueText(option, pathValue->value);
        if (!value.ok()) return value.error();
        options_.Changes.push_back({op, pathValue->path, std::move(*value)});
      }
    }
    auto request = gnmi::NewSetRequest(options_);
    if (!request.ok()) return base::InvalidArgumentError("set: " + request.error().message());
    nucleus::TakeTextsAsStrings(*request);
    request_ = std::make_shared<gnmi::SetRequest>(std::move(*request));
    return {};
  }

  int Run(const Connection& connection) override {
    return checkedThen([&] { return SendTo(connection, StdoutSink()); });
  }
  int RunAcross(const Inventory& inventory) override {
    return checkedThen([&] {
      return RunOnTargets(inventory, format_ == OutputFormat::kJson,
                          [this](const Target& target, const OutputSink& sink) { return SendTo(target.connection, sink); });
    });
  }

  // The change is checked once, however many targets it goes to; with
  // --dry-run it is printed once instead of sent.
  int checkedThen(const std::function<int()>& send) const {
    if (!noValidate_) {
      const std::vector<nucleus::SetViolation> violations = nucleus::ValidateSetRequest(*request_);
      for (const nucleus::SetViolation& violation : violations) ReportError(violation.Path + ": " + violation.Reason);
      if (!violations.empty()) {
        ReportError(std::to_string(violations.size()) + (violations.size() == 1 ? " violation" : " violations") +
                    " of the model; nothing was sent");
        return 1;
      }
    }
    if (dryRun_) {
      return written(WriteStdout(format_ == OutputFormat::kJson ? SetRequestJson(*request_) : SetRequestText(*request_)));
    }
    return send();
  }

  // One device's change, its answer to sink; the status of the run.
  int SendTo(const Connection& connection, const OutputSink& sink) const {
    base::Context ctx = nucleus::WithSetRequest(maxMessage_.CallContext(connection), request_);
    auto answer = nucleus::Gnmi(nullptr).Set(ctx, {});
    if (!answer.ok()) {
      static constexpr gnmi::Encoding kSetEncodings[] = {gnmi::JSON_IETF, gnmi::JSON};
      ReportCallError(connection, answer.error(), kSetEncodings);
      return 1;
    }
    const auto& response = *std::any_cast<std::shared_ptr<gnmi::SetResponse>>(*answer);
    if (written(sink(format_ == OutputFormat::kJson ? SetResponseJson(response) : SetResponseText(response))) != 0) {
      return 1;
    }
    const std::vector<std::string> missing = UnacknowledgedOperations(*request_, response);
    if (missing.empty()) return 0;
    std::string list;
    for (const std::string& operation : missing) list += (list.empty() ? "" : ", ") + operation;
    ReportError("the device did not acknowledge " + std::to_string(missing.size()) + " of " +
                std::to_string(request_->delete__size() + request_->replace_size() + request_->update_size()) +
                " operations, so they may not have been applied: " + list);
    return 1;
  }

 private:
  std::vector<std::string> deletes_, replaces_, updates_;
  gnmi::SetOptions options_;
  bool dryRun_ = false;
  bool noValidate_ = false;
  MessageSizeOption maxMessage_;
  std::string formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
  std::shared_ptr<gnmi::SetRequest> request_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeSet() { return std::make_unique<Set>(); }

base::Result<PathValue> SplitPathValue(std::string_view text) {
  const size_t equals = ShapeOfPathText(text).equals;
  if (equals == std::string_view::npos) return base::InvalidArgumentError("expects PATH=VALUE");
  return PathValue{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::string SetResponseText(const gnmi::SetResponse& response) {
  std::string out;
  for (const gnmi::UpdateResult& result : response.response()) {
    out += operationName(result) + " " + base::EscapeNonPrintable(resultPath(response, result)) + "\n";
  }
  out += "timestamp: " + std::to_string(response.timestamp()) + " (" +
         base::FormatRFC3339NanoUTC(response.timestamp()) + ")\n";
  return out;
}

std::string SetResponseJson(const gnmi::SetResponse& response) {
  std::string out = "{\"timestamp\":" + std::to_string(response.timestamp());
  out += ",\"time\":" + JsonString(base::FormatRFC3339NanoUTC(response.timestamp()));
  out += ",\"results\":[";
  for (int i = 0; i < response.response_size(); ++i) {
    const gnmi::UpdateResult& result = response.response(i);
    if (i > 0) out += ',';
    out += "{\"op\":" + JsonString(operationName(result));
    out += ",\"path\":" + JsonString(resultPath(response, result)) + "}";
  }
  out += "]}\n";
  return out;
}

std::string SetRequestText(const gnmi::SetRequest& request) {
  std::string text;
  google::protobuf::TextFormat::PrintToString(request, &text);
  return text;
}

std::string SetRequestJson(const gnmi::SetRequest& request) {
  std::string json;
  (void)google::protobuf::util::MessageToJsonString(request, &json);  // a built request always converts
  return json + "\n";
}

std::vector<std::string> UnacknowledgedOperations(const gnmi::SetRequest& request,
                                                  const gnmi::SetResponse& response) {
  std::multiset<std::string> acknowledged;
  for (const gnmi::UpdateResult& result : response.response()) {
    if (gnmi::UpdateResult::Operation_IsValid(result.op())) {
      acknowledged.insert(operationText(result.op(), resultPath(response, result)));
    }
  }
  const std::string prefix = gnmi::StrPath(request.has_prefix() ? &request.prefix() : nullptr);
  std::vector<std::string> missing;
  auto expect = [&](gnmi::UpdateResult::Operation op, const gnmi::Path& path) {
    const std::string text = operationText(op, gnmi::JoinedPath(prefix, &path));
    if (auto it = acknowledged.find(text); it != acknowledged.end()) {
      acknowledged.erase(it);
    } else {
      missing.push_back(base::EscapeNonPrintable(text));
    }
  };
  for (const gnmi::Path& path : request.delete_()) expect(gnmi::UpdateResult::DELETE, path);
  for (const gnmi::Update& update : request.replace()) expect(gnmi::UpdateResult::REPLACE, update.path());
  for (const gnmi::Update& update : request.update()) expect(gnmi::UpdateResult::UPDATE, update.path());
  return missing;
}

}  // namespace probe
