#include "cmd/gnmi/subscribe.h"

#include <google/protobuf/text_format.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "cmd/gnmi/answerOutput.h"
#include "cmd/gnmi/callError.h"
#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/fleet.h"
#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/messageSize.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/pathArguments.h"
#include "cmd/gnmi/pollRelay.h"
#include "cmd/gnmi/retryBackoff.h"
#include "cmd/gnmi/signalStop.h"
#include "cmd/gnmi/stopGroup.h"
#include "cmd/gnmi/targetLines.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "nucleus/callContext.h"
#include "nucleus/gnmi_transport.h"
#include "platform/gnmi/runtimeSettings.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json", "prototext"};

// How long the end of a run waits for NATS to take what is buffered, and
// how long after a signal the run may take to end with NATS: the drain, the
// connections closed.
constexpr std::chrono::seconds kTelemetryDrain{5};
constexpr std::chrono::seconds kTelemetryWindDown{15};

struct Name {
  std::string_view typed;
  std::string_view toolkit;  // the SubscribeOptions text
};
constexpr Name kModes[] = {{"stream", "stream"}, {"once", "once"}, {"poll", "poll"}};
constexpr Name kStreamModes[] = {
    {"target-defined", "target_defined"}, {"sample", "sample"}, {"on-change", "on_change"}};

// Modes as other gNMI clients spell them too: any case, "_" for "-".
template <size_t N>
const Name* find(const Name (&names)[N], std::string typed) {
  std::transform(typed.begin(), typed.end(), typed.begin(),
                 [](unsigned char c) { return c == '_' ? '-' : static_cast<char>(std::tolower(c)); });
  for (const Name& name : names) {
    if (name.typed == typed) return &name;
  }
  return nullptr;
}

// "0" (with or without a unit) is the device's own choice, as no value is.
bool zero(const std::string& text) {
  const size_t unit = text.find_first_not_of("0.");
  return unit != 0 && text.find_first_not_of("nsumh", unit == std::string::npos ? text.size() : unit) ==
                          std::string::npos;
}

base::Result<uint64_t> interval(const std::string& option, const std::string& text) {
  if (text.empty() || zero(text)) return uint64_t{0};
  auto duration = ParseDuration(text);
  if (!duration.ok()) return base::InvalidArgumentError(option + ": " + duration.error().message());
  return static_cast<uint64_t>(duration->count());
}

// How each response is shown, on the transport's printing task. In once mode
// the initial synchronisation ends the run (finished), as some devices never
// end the stream themselves. Every response goes to outputs too, as target's.
// A notification is printed from its wire form; a response is parsed only
// for the telemetry outputs, the protobuf text form and the rare shapes the
// wire form does not show whole.
nucleus::EncodedResponsePrinter printerFor(OutputFormat format, bool once, const OutputSink& sink,
                                           std::function<void()> finished, TelemetryOutputs* outputs,
                                           const std::string& target) {
  return [=](const gnmi::EncodedSubscribeResponse& encoded) -> base::Error {
    std::optional<gnmi::SubscribeResponse> response;
    auto parse = [&] {
      response.emplace();
      return encoded.ParseInto(*response) ? base::Error() : base::InternalError("malformed SubscribeResponse");
    };
    if (outputs != nullptr && outputs->Receiving()) {
      if (base::Error err = parse()) return err;
      outputs->Receive(target, *response);
    }
    if (encoded.OneNotification() && format != OutputFormat::kPrototext) {
      response.reset();  // the outputs have taken theirs
      return WriteSubscribeNotification(encoded, format, sink);
    }
    if (!response) {
      if (base::Error err = parse()) return err;
    }
    const bool synced =
        response->response_case() == gnmi::SubscribeResponse::kSyncResponse && response->sync_response();
    base::Error err;
    if (format == OutputFormat::kPrototext) {
      std::string text;
      google::protobuf::TextFormat::PrintToString(*response, &text);
      err = sink(text);
    } else if (response->response_case() == gnmi::SubscribeResponse::kUpdate) {
      err = sink(format == OutputFormat::kJson ? NotificationJson(response->update()) + "\n"
                                               : gnmi::SubscriptionLines(response->update()));
    } else if (synced && format == OutputFormat::kJson) {
      err = sink("{\"sync_response\":true}\n");
    }
    // The failures, a failed sync and an error response, in every format (printing nothing).
    if (!err && response->response_case() != gnmi::SubscribeResponse::kUpdate) {
      err = gnmi::LogSubscribeResponse(*response);
    }
    if (err) return err;
    if (synced && once) finished();
    return err;
  };
}

// When each target's next stream is to start, for a run whose streams hold
// no thread of their own: Run starts them on its caller's thread as they
// fall due, until every target has finished. Stop cancels the running
// streams and makes every start due at once. Any thread but Run's.
class StreamStarts {
 public:
  explicit StreamStarts(size_t targets) : targets_(targets) {}

  void Due(size_t target, std::chrono::steady_clock::time_point at) {
    {
      std::lock_guard lock(mutex_);
      due_.emplace(at, target);
    }
    changed_.notify_one();
  }
  // The target's stream is running and stop ends it; when the run has
  // stopped already, stop is called at once.
  void Running(size_t target, std::function<void()> stop) {
    std::unique_lock lock(mutex_);
    if (stopped_) {
      lock.unlock();
      stop();
      return;
    }
    running_[target] = std::move(stop);
  }
  void Ended(size_t target) {
    std::lock_guard lock(mutex_);
    running_.erase(target);
  }
  void Finished() {
    {
      std::lock_guard lock(mutex_);
      ++finished_;
    }
    changed_.notify_one();
  }
  bool Stopped() {
    std::lock_guard lock(mutex_);
    return stopped_;
  }
  // Ends a stream on its caller's thread: its end (which calls in here) may run there too.
  void Stop() {
    std::map<size_t, std::function<void()>> running;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      running.swap(running_);
    }
    changed_.notify_one();
    for (auto& [target, stop] : running) stop();
  }

  void Run(const std::function<void(size_t target)>& start) {
    std::unique_lock lock(mutex_);
    while (finished_ < targets_) {
      if (due_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const auto first = due_.begin();
      if (!stopped_ && first->first > std::chrono::steady_clock::now()) {
        changed_.wait_until(lock, first->first);
        continue;
      }
      const size_t target = first->second;
      due_.erase(first);
      lock.unlock();
      start(target);
      lock.lock();
    }
  }

 private:
  const size_t targets_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<std::chrono::steady_clock::time_point, size_t> due_;
  std::map<size_t, std::function<void()>> running_;
  size_t finished_ = 0;
  bool stopped_ = false;
};

class Subscribe final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    paths_.Add(app, "paths to subscribe to");
    app.add_option("--mode", mode_, "once, poll or stream")->capture_default_str();
    streamModeOption_ =
        app.add_option("--stream-mode", streamMode_, "of each path in stream mode: target-defined, sample, on-change")
            ->capture_default_str();
    app.add_option("--sample-interval", sampleInterval_,
                   "sample every D, e.g. 10s (default, or 0: the device's choice)");
    app.add_option("--heartbeat-interval", heartbeatInterval_, "send unchanged values at least every D");
    app.add_option("--poll-quiet-interval", pollQuiet_,
                   "in poll mode, a round without a sync_response ends after D without a response (0: never)")
        ->capture_default_str();
    app.add_flag("--suppress-redundant", options_.SuppressRedundant, "in sample mode, send only what changed");
    app.add_flag("--updates-only", options_.UpdatesOnly, "no initial values, only changes");
    app.add_flag("--retry", retry_,
                 "subscribe again when the stream ends or fails, after 0.25s, doubling to at most 30s until "
                 "a stream stays up 30s");
    app.add_option("--prefix", options_.Prefix, "path put in front of every path");
    app.add_option("--origin", options_.Origin, "origin of every path");
    app.add_option("--target", options_.Target, "target named in the prefix");
    AddFormatOption(app, formatText_, kFormats);
    maxMessage_.Add(app);
    telemetryOptions_.Add(app);
    app.footer(
        "\nModes and stream modes are taken in any case, with \"_\" or \"-\" (ON_CHANGE, on-change).\n"
        "Values are asked for in --encoding, by default proto as get asks them.\n"
        "A poll round ends at the device's sync_response, or --poll-quiet-interval after its last\n"
        "response for devices that send none.\n"
        "It ends when the device ends the stream, in once mode at the device's sync_response,\n"
        "when --timeout (the whole subscription's deadline here) runs out, on SIGINT or SIGTERM,\n"
        "or in poll mode at the end of standard input (each line asks for one more round); each\n"
        "of those ends with status 0. The poll prompt is shown only when standard input is a\n"
        "terminal (on standard error with --format json or prototext).\n"
        "With several targets every target's stream is open at once (--parallel bounds once mode\n"
        "only), their lines merged; poll mode takes one target.\n");
  }

  base::Error Check(const Connection& connection) override {
    if (base::Error err = maxMessage_.Check(); err) return err;
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    const Name* mode = find(kModes, mode_);
    if (mode == nullptr) return base::InvalidArgumentError("--mode: must be one of once, poll, stream");
    const Name* streamMode = find(kStreamModes, streamMode_);
    if (streamMode == nullptr)
      return base::InvalidArgumentError("--stream-mode: must be one of target-defined, sample, on-change");
    if (mode->typed != "stream" && streamModeOption_->count() > 0) {
      return base::InvalidArgumentError("--stream-mode: applies to --mode stream only");
    }
    options_.Mode = mode->toolkit;
    options_.StreamMode = streamMode->toolkit;
    // As get asks, so that both show the same leaf the same way.
    options_.Encoding = connection.encoding.value_or(gnmi::PROTO);
    auto sample = interval("--sample-interval", sampleInterval_);
    if (!sample.ok()) return sample.error();
    auto heartbeat = interval("--heartbeat-interval", heartbeatInterval_);
    if (!heartbeat.ok()) return heartbeat.error();
    auto quiet = interval("--poll-quiet-interval", pollQuiet_);
    if (!quiet.ok()) return quiet.error();
    options_.SampleInterval = *sample;
    options_.HeartbeatInterval = *heartbeat;
    options_.PollQuietInterval = *quiet;
    auto paths = OriginPaths(paths_, options_.Origin);
    if (!paths.ok()) return paths.error();
    // One origin serves the whole subscription list.
    for (const OriginPath& path : *paths) {
      if (path.origin != paths->front().origin) {
        return base::InvalidArgumentError("subscribe: every path of a subscription takes the same origin");
      }
      options_.Paths.push_back(gnmi::SplitPath(path.path));
    }
    options_.Origin = paths->front().origin;
    if (auto prefix = gnmi::ParseGNMIElements(gnmi::SplitPath(options_.Prefix)); !prefix.ok()) {
      return base::InvalidArgumentError("--prefix: " + prefix.error().message());  // as gnmi get names it
    }
    // Built here only to refuse a malformed path before anything is sent.
    auto request = gnmi::NewSubscribeRequest(options_);
    if (!request.ok()) return base::InvalidArgumentError(request.error().message());
    auto telemetry = telemetryOptions_.Resolve();
    if (!telemetry.ok()) return telemetry.error();
    telemetry_ = std::move(*telemetry);
    return {};
  }

  // What NATS was given is drained after a signal too, so it may take longer than an ending terminal.
  std::chrono::milliseconds signalGrace() const {
    return telemetry_.nats ? std::chrono::milliseconds(kTelemetryWindDown) : SignalStop::kGrace;
  }

  int Run(const Connection& connection) override {
    auto outputs = TelemetryOutputs::Open(telemetry_);
    if (!outputs.ok()) {
      ReportError(outputs.error().message());
      return 1;
    }
    StopGroup streams;
    SignalStop signals([&streams] { streams.Stop(); }, signalGrace());
    const int status = SubscribeTo(connection.address, connection, StdoutSink(), streams, false, **outputs);
    (*outputs)->Drain(kTelemetryDrain);
    return status;
  }

  int RunAcross(const Inventory& inventory) override {
    if (inventory.targets.size() == 1) return Run(inventory.targets.front().connection);
    // Each ENTER would have to poll every device: one prompt, many rounds.
    if (options_.Mode == "poll") {
      ReportError("subscribe: --mode poll takes one target", logging::Text::kOwn);
      return 2;
    }
    // One Prometheus endpoint and one NATS connection serve every target's stream.
    auto outputs = TelemetryOutputs::Open(telemetry_);
    if (!outputs.ok()) {
      ReportError(outputs.error().message());
      return 1;
    }
    StopGroup group;
    SignalStop signals([&group] { group.Stop(); }, signalGrace());
    const int status =
        options_.Mode == "stream"
            ? StreamAcross(inventory, group, **outputs)
            : RunOnTargets(inventory, format_ == OutputFormat::kJson, [&](const Target& target, const OutputSink& sink) {
                return SubscribeTo(target.name, target.connection, sink, group, true, **outputs);
              });
    (*outputs)->Drain(kTelemetryDrain);
    return status;
  }

  // One device's subscription (and with --retry its next ones), its responses
  // to sink, until it ends or streams stops it; the status of the run. The
  // deadline ends a subscription with status 0, except, among several
  // targets (several), one whose device sent nothing at all: that one is
  // named as failed. A response that cannot be shown (an error response, a
  // failed sync, bytes that do not parse) ends the process with one target,
  // as the transport's printing task does; among several it fails this
  // target's stream alone, and --retry subscribes again.
  // Updates also go to outputs, under name (or the prefix's target).
  int SubscribeTo(const std::string& name, const Connection& connection, const OutputSink& sink, StopGroup& streams,
                  bool several, TelemetryOutputs& outputs) const;

 private:
  // What ended one stream.
  struct StreamEnd {
    base::Error err;
    bool stopped = false;  // by the run (a signal, the end of poll input, once mode's sync_response)
    bool deadline = false;  // --timeout ran out
    bool responded = false;
    std::chrono::steady_clock::duration up{};  // from the attempt's start to its end
  };
  StreamEnd subscribeOnce(const std::string& name, const Connection& connection, const OutputSink& sink,
                          StopGroup& streams, bool several, TelemetryOutputs& outputs) const;
  // The attempts at one target's stream so far.
  struct Attempts {
    bool responded = false;  // some attempt got a response
    RetryBackoff backoff;
    std::chrono::milliseconds pause{};  // before the next attempt, as afterStream decided
  };
  // What follows the end of a target's stream: the target's status (with its
  // failure reported), or none and, in attempts.pause, the wait before --retry
  // subscribes again (the note saying so reported).
  std::optional<int> afterStream(const StreamEnd& end, const Connection& connection, bool several,
                                 Attempts& attempts) const;
  // Stream mode across several targets: every stream open at once, the lines
  // of each labelled, then the summary; the status is TargetsStatus.
  int StreamAcross(const Inventory& inventory, StopGroup& group, TelemetryOutputs& outputs) const;
  class FleetStream;

  PathOperands paths_;
  std::string mode_ = "stream", streamMode_ = "target-defined", sampleInterval_, heartbeatInterval_;
  std::string pollQuiet_ = "2s";
  CLI::Option* streamModeOption_ = nullptr;
  MessageSizeOption maxMessage_;
  std::string formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
  gnmi::SubscribeOptions options_;
  bool retry_ = false;
  TelemetryOptions telemetryOptions_;
  TelemetrySettings telemetry_;
};

// One target's streams in StreamAcross: each attempt opened by Begin, its
// responses printed and its end judged (afterStream) on the driver's thread,
// the next attempt due at starts after its pause.
class Subscribe::FleetStream final : public gnmi::SubscribeHandler {
 public:
  FleetStream(const Subscribe& run, size_t index, const Target& target, TargetLines lines, TelemetryOutputs& outputs,
              StreamStarts& starts, gnmi::StreamDriver& driver)
      : run_(run), index_(index), target_(target), lines_(std::move(lines)), outputs_(outputs), starts_(starts),
        driver_(driver),
        telemetryName_(run.options_.Target.empty() ? target.name : run.options_.Target),
        printer_(printerFor(run.format_, false, lines_.Sink(), {}, &outputs, telemetryName_)) {}

  void Begin() {
    if (starts_.Stopped()) return finish(0, ScopeOf(target_));
    outputs_.StreamOpened(telemetryName_);
    auto [ctx, cancel] = run_.maxMessage_.CallContext(target_.connection, CallKind::kStream).WithCancel();
    ctx_ = ctx;
    begun_ = std::chrono::steady_clock::now();
    stopped_ = false;
    responded_ = false;
    unshown_ = false;
    starts_.Running(index_, [this, cancel = cancel] {
      stopped_ = true;
      cancel();
    });
    // A hold that owns nothing: the run keeps every stream until all have ended.
    nucleus::SubscribeAsync(nucleus::WithSubscribeOptions(ctx, std::make_shared<gnmi::SubscribeOptions>(run_.options_)),
                            std::shared_ptr<gnmi::SubscribeHandler>(std::shared_ptr<gnmi::SubscribeHandler>(), this),
                            driver_);
  }

  // What cannot be shown fails this target's stream (its end is told the
  // error), as SubscribeTo's among several.
  base::Error OnEncodedResponse(const gnmi::EncodedSubscribeResponse& response) override {
    responded_ = true;
    base::Error err = printer_(response);
    unshown_ = bool(err);
    return err;
  }

  void OnEnd(base::Error err) override {
    starts_.Ended(index_);
    outputs_.StreamEnded(telemetryName_);
    const StreamEnd end{.err = std::move(err),
                        .stopped = stopped_,
                        .deadline = !unshown_ && ctx_.Err().code() == base::Code::kDeadlineExceeded,
                        .responded = responded_,
                        .up = std::chrono::steady_clock::now() - begun_};
    TargetScope scope = ScopeOf(target_);
    const std::optional<int> status = run_.afterStream(end, target_.connection, true, attempts_);
    if (!status) return starts_.Due(index_, std::chrono::steady_clock::now() + attempts_.pause);
    finish(*status, scope);
  }

  // Once starts has seen every target finish.
  TargetOutcome Outcome() const { return outcome_; }

 private:
  void finish(int status, const TargetScope& scope) {
    if (base::Error err = lines_.Flush(); err) {
      ReportError(err.message());
      status = 1;
    }
    outcome_ = {.name = target_.name, .error = StatusOutcome(status, scope)};
    starts_.Finished();
  }

  const Subscribe& run_;
  const size_t index_;
  const Target& target_;
  TargetLines lines_;
  TelemetryOutputs& outputs_;
  StreamStarts& starts_;
  gnmi::StreamDriver& driver_;
  const std::string telemetryName_;
  const nucleus::EncodedResponsePrinter printer_;
  Attempts attempts_;
  base::Context ctx_ = base::Context::Background();
  std::chrono::steady_clock::time_point begun_;  // of this attempt
  bool unshown_ = false;  // a response of this attempt could not be shown, which ended it
  std::atomic<bool> stopped_{false}, responded_{false};
  TargetOutcome outcome_;
};

int Subscribe::SubscribeTo(const std::string& name, const Connection& connection, const OutputSink& sink,
                           StopGroup& streams, bool several, TelemetryOutputs& outputs) const {
  Attempts attempts;
  for (;;) {
    const StreamEnd end = subscribeOnce(name, connection, sink, streams, several, outputs);
    if (std::optional<int> status = afterStream(end, connection, several, attempts)) return *status;
    if (streams.WaitFor(attempts.pause)) return 0;
  }
}

std::optional<int> Subscribe::afterStream(const StreamEnd& end, const Connection& connection, bool several,
                                          Attempts& attempts) const {
  attempts.responded = attempts.responded || end.responded;
  if (end.stopped) return 0;
  if (end.deadline) {
    if (!several || attempts.responded) return 0;
    ReportCallError(connection, end.err ? end.err : base::DeadlineExceededError("no response before --timeout"));
    return 1;
  }
  if (!retry_) {
    if (!end.err) return 0;
    ReportCallError(connection, end.err);
    return 1;
  }
  attempts.pause = attempts.backoff.After(end.up);
  const std::string again = "; subscribing again in " + std::to_string(attempts.pause.count()) + "ms";
  if (end.err) {
    ReportError("the stream failed: " + end.err.message() + again);
  } else {
    ReportError("the device ended the stream" + again, logging::Text::kOwn);
  }
  return std::nullopt;
}

// Every target's stream at once, none of them holding a thread: one
// driver's thread reads them all and prints what comes (FleetStream), and
// this thread starts each attempt, the first ones and those of --retry once
// their pause is over.
int Subscribe::StreamAcross(const Inventory& inventory, StopGroup& group, TelemetryOutputs& outputs) const {
  const OutputSink out = SerializedSink(StdoutSink());
  const bool json = format_ == OutputFormat::kJson;
  gnmi::SettleRuntime();
  StreamStarts starts(inventory.targets.size());
  std::vector<std::unique_ptr<FleetStream>> streams;
  // Gone first, once every stream has ended: it waits for their last steps.
  gnmi::StreamDriver driver;
  streams.reserve(inventory.targets.size());
  for (const Target& target : inventory.targets) {
    streams.push_back(std::make_unique<FleetStream>(*this, streams.size(), target, TargetLines(target.name, json, out),
                                                    outputs, starts, driver));
    starts.Due(streams.size() - 1, std::chrono::steady_clock::now());
  }
  const size_t stop = group.Add([&starts] { starts.Stop(); });
  starts.Run([&](size_t target) { streams[target]->Begin(); });
  group.Remove(stop);
  std::vector<TargetOutcome> outcomes;
  outcomes.reserve(streams.size());
  for (const auto& stream : streams) outcomes.push_back(stream->Outcome());
  ReportTargetSummary(outcomes);
  return TargetsStatus(outcomes);
}

Subscribe::StreamEnd Subscribe::subscribeOnce(const std::string& name, const Connection& connection,
                                              const OutputSink& sink, StopGroup& streams, bool several,
                                              TelemetryOutputs& outputs) const {
  // Telemetry names the device as the prefix's target does, or by the run's name for it.
  const std::string target = options_.Target.empty() ? name : options_.Target;
  outputs.StreamOpened(target);
  const auto begun = std::chrono::steady_clock::now();
  auto [ctx, cancel] = maxMessage_.CallContext(connection, CallKind::kStream).WithCancel();
  std::atomic<bool> stopped{false}, responded{false};
  std::optional<PollRelay> relay;
  // `relay` is set before, and reset after, every thread that may call this.
  auto stop = [&, cancel = cancel] {
    stopped = true;
    cancel();
    if (relay) relay->Stop();
  };
  nucleus::PollPrompt prompt;
  if (options_.Mode == "poll") {
    // Prompts between data lines would break them for scripts: in text they
    // are for a person at a terminal, else they go to standard error.
    const int promptOut = format_ != OutputFormat::kText ? STDERR_FILENO
                          : ::isatty(STDIN_FILENO)       ? STDOUT_FILENO
                                                         : -1;
    relay.emplace(promptOut, stop);
    if (relay->ok()) prompt = {relay->promptFd(), relay->answerFd()};
  }
  base::Error err;
  // Among several targets, the first response that could not be shown: it
  // ends this stream, not the process. Set and read on the printing task
  // alone until the transport has joined it.
  base::Error unshown;
  {
    const size_t registered = streams.Add(stop);
    nucleus::EncodedResponsePrinter printer =
        printerFor(format_, options_.Mode == "once", sink, stop, &outputs, target);
    nucleus::Gnmi transport(std::make_shared<gnmi::ResponseQueue>(),
                            [&, cancel = cancel](const gnmi::EncodedSubscribeResponse& response) {
                              responded = true;
                              if (unshown) return base::Error();  // what was still queued at the failure
                              base::Error shown = printer(response);
                              if (!shown || !several) return shown;
                              unshown = std::move(shown);
                              cancel();
                              return base::Error();
                            },
                            prompt);
    err = transport.Subscribe(
        nucleus::WithSubscribeOptions(ctx, std::make_shared<gnmi::SubscribeOptions>(options_)), {});
    streams.Remove(registered);
  }
  outputs.StreamEnded(target);
  relay.reset();
  const auto up = std::chrono::steady_clock::now() - begun;
  if (unshown) return {.err = std::move(unshown), .stopped = stopped, .responded = responded, .up = up};
  return {.err = std::move(err),
          .stopped = stopped,
          .deadline = ctx.Err().code() == base::Code::kDeadlineExceeded,
          .responded = responded,
          .up = up};
}

}  // namespace

std::unique_ptr<Subcommand> MakeSubscribe() { return std::make_unique<Subscribe>(); }

}  // namespace probe
