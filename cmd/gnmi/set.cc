/*
 * Builds one SetRequest from the command line, checks it against the model, and sends it to one
 * device or to each device of an inventory. Check must come first, since it makes the request that
 * Run and RunAcross use; both go through checkedThen, which may stop the run or print the request,
 * and then through SendTo for each device. The answer is rendered result by result while
 * Acknowledgements counts which operations it names. An operation left without a result makes the
 * status 1 even though the answer itself was shown.
 */
#include "cmd/gnmi/set.h"

#include <CLI/CLI.hpp>
#include <google/protobuf/text_format.h>
#include <google/protobuf/util/json_util.h>

#include <map>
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
  // Operations and results are matched by comparing this text, so both sides must build it here.
  return gnmi::UpdateResult::Operation_Name(op) + " " + path;
}

// The value as typed, or the content of the file after "@".
base::Result<std::string> valueText(const std::string& option, const std::string& value) {
  // JSON text never begins with "@", so a string that does can still be given in JSON quotes, as
  // "@x" with the quotes included.
  if (!value.starts_with("@")) return value;
  if (value.size() == 1) return base::InvalidArgumentError(option + ": no file named after \"@\"");
  // The limit bounds how much is read into memory. A file that cannot be read counts as a usage
  // error and names the option it came from.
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

// Joins the prefix and the path of a result, because a device may divide a path between them
// otherwise than the request did. Only the joined paths are compared.
std::string resultPath(const gnmi::SetResponse& response, const gnmi::UpdateResult& result) {
  return gnmi::JoinedPath(gnmi::StrPath(response.has_prefix() ? &response.prefix() : nullptr),
                          result.has_path() ? &result.path() : nullptr);
}

// Protobuf keeps enum numbers it does not know, so a device may send an operation without a name;
// it is then shown as its number.
std::string operationName(int op) {
  return gnmi::UpdateResult::Operation_IsValid(op)
             ? gnmi::UpdateResult::Operation_Name(static_cast<gnmi::UpdateResult::Operation>(op))
             : std::to_string(op);
}

// An answer's rendering in pieces, as its results go by: Begin, Result per
// result, End.
class AnswerText {
 public:
  // One object renders one answer: the count of results decides where JSON needs a comma, and
  // reusing the object would put one before the first result of the next answer.
  explicit AnswerText(bool json) : json_(json) {}

  std::string Begin(int64_t timestamp) const {
    // The text form has nothing to open; its timestamp comes last, in End.
    if (!json_) return "";
    std::string out = "{\"timestamp\":" + std::to_string(timestamp);
    out += ",\"time\":" + JsonString(base::FormatRFC3339NanoUTC(timestamp));
    out += ",\"results\":[";
    return out;
  }

  std::string Result(int op, const std::string& path) {
    // The path comes from the device, so characters that could disturb a terminal are escaped. The
    // JSON form leaves that to JsonString.
    if (!json_) return operationName(op) + " " + base::EscapeNonPrintable(path) + "\n";
    std::string out = results_++ > 0 ? "," : "";
    out += "{\"op\":" + JsonString(operationName(op));
    out += ",\"path\":" + JsonString(path) + "}";
    return out;
  }

  std::string End(int64_t timestamp) const {
    if (json_) return "]}\n";
    return "timestamp: " + std::to_string(timestamp) + " (" + base::FormatRFC3339NanoUTC(timestamp) + ")\n";
  }

 private:
  const bool json_;
  size_t results_ = 0;
};

std::string responseText(const gnmi::SetResponse& response, bool json) {
  AnswerText text(json);
  std::string out = text.Begin(response.timestamp());
  for (const gnmi::UpdateResult& result : response.response()) out += text.Result(result.op(), resultPath(response, result));
  return out + text.End(response.timestamp());
}

// Which of a request's operations the results acknowledge, counted as the
// results go by: only the request's own operations are kept, however many
// results an answer holds.
class Acknowledgements {
 public:
  // Lists the operations in the order deletes, replaces, updates, with the request's prefix joined
  // to each path. The map gets all of its keys here and no others later, which bounds its size by
  // the request.
  explicit Acknowledgements(const gnmi::SetRequest& request) {
    const std::string prefix = gnmi::StrPath(request.has_prefix() ? &request.prefix() : nullptr);
    auto expect = [&](gnmi::UpdateResult::Operation op, const gnmi::Path& path) {
      expected_.push_back(operationText(op, gnmi::JoinedPath(prefix, &path)));
      // The same operation given twice has two entries in expected_ but shares one counter, which
      // Missing takes into account.
      acknowledged_[expected_.back()] = 0;
    };
    for (const gnmi::Path& path : request.delete_()) expect(gnmi::UpdateResult::DELETE, path);
    for (const gnmi::Update& update : request.replace()) expect(gnmi::UpdateResult::REPLACE, update.path());
    for (const gnmi::Update& update : request.update()) expect(gnmi::UpdateResult::UPDATE, update.path());
  }

  void Result(int op, const std::string& path) {
    // Must precede the cast and the name lookup. A number outside the enum cannot match, since the
    // request's operations are all named ones.
    if (!gnmi::UpdateResult::Operation_IsValid(op)) return;
    auto it = acknowledged_.find(operationText(static_cast<gnmi::UpdateResult::Operation>(op), path));
    // A result that names none of the request's operations is passed over, not added.
    if (it != acknowledged_.end()) ++it->second;
  }

  // In request order, escaped; a result acknowledges one operation.
  std::vector<std::string> Missing() const {
    // Works on a copy, so the counts stay intact and the call can be repeated. If one path is
    // deleted twice and a single result names it, the first entry uses up the count and the second
    // is reported missing.
    std::map<std::string, size_t> left = acknowledged_;
    std::vector<std::string> missing;
    for (const std::string& text : expected_) {
      if (size_t& count = left[text]; count > 0) {
        --count;
      } else {
        missing.push_back(base::EscapeNonPrintable(text));
      }
    }
    return missing;
  }

 private:
  std::vector<std::string> expected_;             // "OP PATH" of each operation, in request order
  std::map<std::string, size_t> acknowledged_;    // how many results name each of them
};

// The status of an answer written (0) or not (1, with the reason reported).
int written(const base::Error& err) {
  if (!err) return 0;
  ReportError(err.message());
  return 1;
}

// Holds the parsed options and the one request made from them. After Check nothing here is changed
// any more: Run, RunAcross and SendTo only read the members, so a single object serves all
// targets.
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
    // Without --encoding this is json_ietf. It has to be set before NewSetRequest reads the
    // options.
    options_.Encoding = *encoding;
    if (deletes_.empty() && replaces_.empty() && updates_.empty()) {
      return base::InvalidArgumentError("set: give at least one --delete, --replace or --update (see --help)");
    }
    // Changes are appended, so Check is to run once per object; a second call would list each of
    // them again.
    for (const std::string& path : deletes_) options_.Changes.push_back({gnmi::SetOperation::Delete, path});
    // Changes are gathered by kind, not as typed across kinds. An --update written before a
    // --replace still comes after it, which is the order the target applies them in.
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
    // Done before the request is stored, so that validation, --dry-run and sending all see the
    // same values.
    nucleus::TakeTextsAsStrings(*request);
    request_ = std::make_shared<gnmi::SetRequest>(std::move(*request));
    return {};
  }

  int Run(const Connection& connection) override {
    return checkedThen([&] { return SendTo(connection, StdoutSink()); });
  }
  int RunAcross(const Inventory& inventory) override {
    return checkedThen([&] {
      // Each target gets its own connection and sink but the same request. The status comes from
      // RunOnTargets, which is given the one of each SendTo.
      return RunOnTargets(inventory, format_ == OutputFormat::kJson,
                          [this](const Target& target, const OutputSink& sink) { return SendTo(target.connection, sink); });
    });
  }

  // The change is checked once, however many targets it goes to; with
  // --dry-run it is printed once instead of sent.
  int checkedThen(const std::function<int()>& send) const {
    if (!noValidate_) {
      // Every violation is reported before the run ends, so one attempt shows all that needs
      // changing. Any single one keeps the request from all targets.
      const std::vector<nucleus::SetViolation> violations = nucleus::ValidateSetRequest(*request_);
      for (const nucleus::SetViolation& violation : violations) ReportError(violation.Path + ": " + violation.Reason);
      if (!violations.empty()) {
        ReportError(std::to_string(violations.size()) + (violations.size() == 1 ? " violation" : " violations") +
                    " of the model; nothing was sent");
        return 1;
      }
    }
    // Stands after the validation: a change that breaks the model is not printed either, unless
    // --no-validate is given.
    if (dryRun_) {
      return written(WriteStdout(format_ == OutputFormat::kJson ? SetRequestJson(*request_) : SetRequestText(*request_)));
    }
    return send();
  }

  // One device's change, its answer to sink; the status of the run.
  int SendTo(const Connection& connection, const OutputSink& sink) const {
    // The message size limit travels in the call's context, made anew for each connection.
    auto answer = nucleus::SetWithRequest(maxMessage_.CallContext(connection), request_);
    if (!answer.ok()) {
      static constexpr gnmi::Encoding kSetEncodings[] = {gnmi::JSON_IETF, gnmi::JSON};
      ReportCallError(connection, answer.error(), kSetEncodings);
      return 1;
    }
    // The cast throws if the answer holds another type. It yields a temporary shared_ptr that
    // lives to the end of this statement, which keeps the response alive while it is written; the
    // list that comes back owns its strings.
    auto shown = WriteSetAnswer(*std::any_cast<std::shared_ptr<gnmi::EncodedSetResponse>>(*answer), *request_,
                                format_, sink);
    // Covers both a failed write and an answer that could not be read to its end. Acknowledgements
    // are not judged then, as results may be lacking for that reason alone.
    if (!shown.ok()) return written(shown.error());
    const std::vector<std::string>& missing = *shown;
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
  // Null until Check has succeeded. Shared with each call that sends it.
  std::shared_ptr<gnmi::SetRequest> request_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeSet() { return std::make_unique<Set>(); }

base::Result<PathValue> SplitPathValue(std::string_view text) {
  // The position comes from the path's shape because keys hold "=" too. In
  // /interfaces/interface[name=eth0]/config/mtu=9000 a search for the first "=" would end inside
  // the brackets; the split belongs before 9000.
  const size_t equals = ShapeOfPathText(text).equals;
  if (equals == std::string_view::npos) return base::InvalidArgumentError("expects PATH=VALUE");
  // The value may be empty, and any further "=" stays part of it.
  return PathValue{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::string SetResponseText(const gnmi::SetResponse& response) { return responseText(response, false); }

std::string SetResponseJson(const gnmi::SetResponse& response) { return responseText(response, true); }

base::Result<std::vector<std::string>> WriteSetAnswer(const gnmi::EncodedSetResponse& response,
                                                      const gnmi::SetRequest& request, OutputFormat format,
                                                      const OutputSink& sink) {
  // The results are rendered and counted one at a time and never collected, so a long answer needs
  // no second copy in memory. What is kept grows with the request instead.
  AnswerText text(format == OutputFormat::kJson);
  Acknowledgements acknowledgements(request);
  BufferedOutput out(sink);
  gnmi::Path prefix, path;
  std::string prefixText;
  int64_t timestamp = 0;
  base::Error err = response.ForEachResult(
      [&](const gnmi::PathView& prefixView, int64_t at) {
        gnmi::AssignPath(gnmi::PathView(), prefixView, prefix);
        // Kept for the second callback, which joins it to each result's path; the prefix must
        // therefore be reported before the results.
        prefixText = gnmi::StrPath(&prefix);
        timestamp = at;
        return out.Add(text.Begin(timestamp));
      },
      [&](const gnmi::PathView&, const gnmi::SetResultView& result) {
        gnmi::AssignPath(gnmi::PathView(), result.path, path);
        const std::string joined = gnmi::JoinedPath(prefixText, &path);
        acknowledgements.Result(result.op, joined);
        return out.Add(text.Result(result.op, joined));
      });
  // Added only when all results were read, so a damaged JSON answer stays unclosed and cannot pass
  // for a whole one.
  if (!err) err = out.Add(text.End(timestamp));
  // What came before a damaged part is shown before the error.
  if (base::Error flushed = out.Flush(); flushed) return flushed;
  if (err) return err;
  return acknowledgements.Missing();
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

// Does the same count as WriteSetAnswer for a response already decoded as a whole message, with
// the paths joined by resultPath.
std::vector<std::string> UnacknowledgedOperations(const gnmi::SetRequest& request,
                                                  const gnmi::SetResponse& response) {
  Acknowledgements acknowledgements(request);
  for (const gnmi::UpdateResult& result : response.response()) {
    acknowledgements.Result(result.op(), resultPath(response, result));
  }
  return acknowledgements.Missing();
}

}  // namespace probe
