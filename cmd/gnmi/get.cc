/*
 * Implements the get subcommand: options become one GetRequest, and its answer is printed in the
 * chosen format. Check must succeed before Run or RunAcross, because it parses the format and
 * builds the request that both use. Both end in GetFrom, with standard output or a target's
 * labelled sink. GetFrom leaves the tree format to PrintAnswerTree and otherwise makes the call
 * itself and passes the encoded answer to WriteGetAnswer.
 */
#include "cmd/gnmi/get.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "cmd/gnmi/callError.h"
#include "cmd/gnmi/fleet.h"
#include "cmd/gnmi/answerOutput.h"
#include "cmd/gnmi/messageSize.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/pathArguments.h"
#include "cmd/gnmi/treeOutput.h"
#include "gnmiclient/client.h"
#include "gnmiclient/path.h"
#include "nucleus/gnmi_transport.h"
#include "platform/gnmi/encodedGetResponse.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json", "tree", "prototext"};

struct DataTypeName {
  std::string_view name;
  gnmi::GetRequest::DataType type;
};
constexpr DataTypeName kDataTypes[] = {{"all", gnmi::GetRequest::ALL},
                                       {"config", gnmi::GetRequest::CONFIG},
                                       {"state", gnmi::GetRequest::STATE},
                                       {"operational", gnmi::GetRequest::OPERATIONAL}};

class Get final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    paths_.Add(app, "paths to get, e.g. /interfaces/interface[name=*]/state");
    app.add_option("--prefix", prefix_, "path put in front of every path");
    app.add_option("--origin", origin_, "origin of every path");
    app.add_option("--target", target_, "target named in the prefix");
    app.add_option("--type", type_, "data asked for: all, config, state, operational")->capture_default_str();
    AddFormatOption(app, formatText_, kFormats);
    maxMessage_.Add(app);
  }

  // Nothing is sent here. request_ is assigned last, so it is set only when all the options were
  // accepted.
  base::Error Check(const Connection& connection) override {
    if (base::Error err = maxMessage_.Check(); err) return err;
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    const DataTypeName* type = nullptr;
    for (const DataTypeName& entry : kDataTypes) {
      // Names match exactly, case included. type_ starts as "all", so leaving out --type finds the
      // first entry.
      if (entry.name == type_) type = &entry;
    }
    if (type == nullptr) return base::InvalidArgumentError("--type: must be one of all, config, state, operational");
    auto paths = OriginPaths(paths_, origin_);
    if (!paths.ok()) return paths.error();
    std::vector<std::vector<std::string>> split;
    for (const OriginPath& path : *paths) split.push_back(gnmi::SplitPath(path.path));
    // Built from the split paths alone; origins are added below, by index. That relies on the
    // request holding its paths in the order of split.
    auto request = gnmi::NewGetRequest(split, "");
    if (!request.ok()) return base::InvalidArgumentError(request.error().message());
    for (size_t i = 0; i < paths->size(); ++i) {
      request->mutable_path(static_cast<int>(i))->set_origin((*paths)[i].origin);
    }
    // --target alone is enough to send a prefix, since the target's name travels in it; prefix_ is
    // then empty.
    if (!prefix_.empty() || !target_.empty()) {
      auto prefix = gnmi::ParseGNMIElements(gnmi::SplitPath(prefix_));
      if (!prefix.ok()) return base::InvalidArgumentError("--prefix: " + prefix.error().message());
      prefix->set_target(target_);
      *request->mutable_prefix() = std::move(*prefix);
    }
    request->set_type(type->type);
    // Fixed here from the connection given to Check: in RunAcross every target is sent this same
    // request, whatever encoding its own connection names.
    if (connection.encoding) request->set_encoding(*connection.encoding);
    request_ = std::make_shared<gnmi::GetRequest>(std::move(*request));
    return {};
  }

  int Run(const Connection& connection) override { return GetFrom(connection, StdoutSink()); }
  // The tree's indented JSON is labelled as text is, line by line.
  int RunAcross(const Inventory& inventory) override {
    return RunOnTargets(inventory, format_ == OutputFormat::kJson,
                        [this](const Target& target, const OutputSink& sink) { return GetFrom(target.connection, sink); });
  }

  // One device's answer to sink; the status of the run.
  int GetFrom(const Connection& connection, const OutputSink& sink) const {
    base::Context ctx = maxMessage_.CallContext(connection);
    if (format_ == OutputFormat::kTree) return PrintAnswerTree(ctx, request_, sink);
    auto answer = nucleus::GetWithRequest(ctx, request_);
    if (!answer.ok()) {
      ReportCallError(connection, answer.error());
      return 1;
    }
    // The transport returns a std::any, and std::any_cast throws unless the type named here is
    // exactly the one stored.
    auto shown = WriteGetAnswer(*std::any_cast<std::shared_ptr<gnmi::EncodedGetResponse>>(*answer), format_, sink);
    if (!shown.ok()) {
      ReportError(shown.error().message());
      return 1;
    }
    // An empty device and a mistyped path look alike otherwise.
    if (*shown == 0) ReportError("the answer held no updates", logging::Text::kOwn);
    return 0;
  }

 private:
  PathOperands paths_;
  MessageSizeOption maxMessage_;
  std::string prefix_, origin_, target_, type_ = "all", formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
  // Null until Check succeeds.
  std::shared_ptr<gnmi::GetRequest> request_;
};

}  // namespace

std::unique_ptr<Subcommand> MakeGet() { return std::make_unique<Get>(); }

}  // namespace probe
