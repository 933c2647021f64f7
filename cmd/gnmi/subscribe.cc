#include "cmd/gnmi/subscribe.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <thread>

#include "cmd/gnmi/duration.h"
#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "cmd/gnmi/telemetryOutputs.h"
#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"
#include "gnmiclient/path.h"
#include "platform/base/writeAll.h"
#include "platform/log/console.h"
#include "platform/log/standardError.h"

namespace probe {

namespace {

constexpr std::string_view kFormats[] = {"text", "json"};

struct Name {
  std::string_view typed;
  std::string_view toolkit;  // the SubscribeOptions text
};
constexpr Name kModes[] = {{"stream", "stream"}, {"once", "once"}, {"poll", "poll"}};
constexpr Name kStreamModes[] = {
    {"target-defined", "target_defined"}, {"sample", "sample"}, {"on-change", "on_change"}};

template <size_t N>
const Name* find(const Name (&names)[N], const std::string& typed) {
  for (const Name& name : names) {
    if (name.typed == typed) return &name;
  }
  return nullptr;
}

base::Result<uint64_t> interval(const std::string& option, const std::string& text) {
  if (text.empty()) return uint64_t{0};
  auto duration = ParseDuration(text);
  if (!duration.ok()) return base::InvalidArgumentError(option + ": " + duration.error().message());
  return static_cast<uint64_t>(duration->count());
}

// SIGINT and SIGTERM end the subscription: the handler only writes to a pipe,
// a thread reading it cancels the context.
int signalPipe[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Waits until fd is readable or `done` is; false when done came first.
bool waitReadable(int fd, int done) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {done, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

// Stands between SubscribeErr and the terminal in poll mode: each prompt it
// writes is shown and answered with a line of standard input; at the end of
// input the subscription is ended instead of polled again, once every round
// asked for has been received.
class PollRelay {
 public:
  PollRelay(int promptOut, std::function<void()> endOfInput) : promptOut_(promptOut), endOfInput_(std::move(endOfInput)) {
    if (::pipe(prompts_) != 0 || ::pipe(answers_) != 0 || ::pipe(done_) != 0) ok_ = false;
    if (ok_) thread_ = std::thread([this] { relay(); });
  }
  ~PollRelay() {
    if (thread_.joinable()) {
      Stop();
      thread_.join();
    }
    for (int fd : {prompts_[0], prompts_[1], answers_[0], answers_[1], done_[0], done_[1]}) {
      if (fd >= 0) ::close(fd);
    }
  }
  bool ok() const { return ok_; }
  int promptFd() const { return prompts_[1]; }
  int answerFd() const { return answers_[0]; }
  // Ends the relay, and with it a wait of SubscribeErr for an answer. Any thread.
  void Stop() { base::WriteAll(done_[1], "x"); }

 private:
  void relay() {
    answer();
    // SubscribeErr's read of an answer ends: cancelled, its poll fails.
    ::close(answers_[1]);
    answers_[1] = -1;
  }

  void answer() {
    char buffer[256];
    for (;;) {
      if (!waitReadable(prompts_[0], done_[0])) return;
      const ssize_t n = ::read(prompts_[0], buffer, sizeof buffer);
      if (n <= 0) return;
      base::WriteAll(promptOut_, std::string_view(buffer, static_cast<size_t>(n)));
      if (!readLine()) {
        endOfInput_();
        return;
      }
      base::WriteAll(answers_[1], "\n");
    }
  }

  // One line of standard input; false at its end, on an error or when stopped.
  bool readLine() {
    for (;;) {
      if (!waitReadable(STDIN_FILENO, done_[0])) return false;
      char c;
      const ssize_t n = ::read(STDIN_FILENO, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (c == '\n') return true;
    }
  }

  const int promptOut_;
  std::function<void()> endOfInput_;
  int prompts_[2] = {-1, -1}, answers_[2] = {-1, -1}, done_[2] = {-1, -1};
  bool ok_ = true;
  std::thread thread_;
};

class Subscribe final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    app.add_option("path", paths_, "paths to subscribe to")->required();
    app.add_option("--mode", mode_, "once, poll or stream")->capture_default_str();
    app.add_option("--stream-mode", streamMode_, "of each path in stream mode: target-defined, sample, on-change")
        ->capture_default_str();
    app.add_option("--sample-interval", sampleInterval_, "sample every D, e.g. 10s (default: the device's choice)");
    app.add_option("--heartbeat-interval", heartbeatInterval_, "send unchanged values at least every D");
    app.add_flag("--suppress-redundant", options_.SuppressRedundant, "in sample mode, send only what changed");
    app.add_flag("--updates-only", options_.UpdatesOnly, "no initial values, only changes");
    app.add_option("--prefix", options_.Prefix, "path put in front of every path");
    app.add_option("--origin", options_.Origin, "origin of every path");
    app.add_option("--target", options_.Target, "target named in the prefix");
    AddFormatOption(app, formatText_, kFormats);
    telemetryOptions_.Add(app);
    app.footer(
        "\nIt ends when the device ends the stream, when --timeout (the whole subscription's\n"
        "deadline here) runs out, on SIGINT or SIGTERM, or in poll mode at the end of standard\n"
        "input (each line asks for one more round); each of those ends with status 0.\n");
  }

  base::Error Check(const Connection& connection) override {
    if (connection.encoding) return base::InvalidArgumentError("--encoding: applies to the probe and get only");
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    const Name* mode = find(kModes, mode_);
    if (mode == nullptr) return base::InvalidArgumentError("--mode: must be one of once, poll, stream");
    const Name* streamMode = find(kStreamModes, streamMode_);
    if (streamMode == nullptr)
      return base::InvalidArgumentError("--stream-mode: must be one of target-defined, sample, on-change");
    options_.Mode = mode->toolkit;
    options_.StreamMode = streamMode->toolkit;
    auto sample = interval("--sample-interval", sampleInterval_);
    if (!sample.ok()) return sample.error();
    auto heartbeat = interval("--heartbeat-interval", heartbeatInterval_);
    if (!heartbeat.ok()) return heartbeat.error();
    options_.SampleInterval = *sample;
    options_.HeartbeatInterval = *heartbeat;
    options_.Paths = gnmi::SplitPaths(paths_);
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

  int Run(const Connection& connection) override;

 private:
  std::vector<std::string> paths_;
  std::string mode_ = "stream", streamMode_ = "target-defined", sampleInterval_, heartbeatInterval_;
  std::string formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
  gnmi::SubscribeOptions options_;
  TelemetryOptions telemetryOptions_;
  TelemetrySettings telemetry_;
};

// Takes responses until the queue is closed and prints each; an error
// response ends the process, as the transport's printing task does.
// With outputs, every response is handed to them too, as from target.
void printResponses(gnmi::ResponseQueue& queue, OutputFormat format, TelemetryOutputs* outputs,
                    const std::string& target) {
  while (std::optional<std::shared_ptr<gnmi::SubscribeResponse>> response = queue.Take()) {
    if (*response == nullptr) continue;
    const gnmi::SubscribeResponse& one = **response;
    if (outputs != nullptr) outputs->Receive(target, one);
    base::Error err;
    if (format == OutputFormat::kJson && one.response_case() == gnmi::SubscribeResponse::kUpdate) {
      // Dropped on failure, as the toolkit's subscription lines drop theirs.
      (void)WriteStdout(NotificationJson(one.update()) + "\n");
    } else {
      err = gnmi::LogSubscribeResponse(one);
    }
    if (err) logging::Console().Fatal(err.message());
  }
}

int Subscribe::Run(const Connection& connection) {
  std::shared_ptr<gnmi::Config> config = ToolkitConfig(connection);
  auto [ctx, cancel] = CallContext(connection, config).WithCancel();
  auto client = gnmi::Dial(*config);
  if (!client.ok()) {
    ReportError(client.error().message());
    return 1;
  }
  auto outputs = TelemetryOutputs::Open(telemetry_);
  if (!outputs.ok()) {
    ReportError(outputs.error().message());
    return 1;
  }
  const std::string target = options_.Target.empty() ? connection.address : options_.Target;
  (*outputs)->StreamOpened();
  std::atomic<bool> stopped{false};
  std::optional<PollRelay> relay;
  // `relay` is set before, and reset after, every thread that may call this.
  auto stop = [&, cancel = cancel] {
    stopped = true;
    cancel();
    if (relay) relay->Stop();
  };

  if (options_.Mode == "poll") {
    // Prompts between JSON lines would break them for scripts: they go to standard error there.
    relay.emplace(format_ == OutputFormat::kJson ? STDERR_FILENO : STDOUT_FILENO, stop);
  }
  if (::pipe(signalPipe) != 0) {
    ReportError("subscribe: pipe: cannot make the signal pipe");
    return 1;
  }
  std::thread signalWatcher([&] {
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    if (byte == 1) stop();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESTART;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  gnmi::ResponseQueue queue;
  std::thread printer(printResponses, std::ref(queue), format_, outputs->get(), std::cref(target));
  base::Error err = relay && relay->ok()
                        ? gnmi::SubscribeErr(ctx, **client, options_, queue, relay->promptFd(), relay->answerFd())
                        : gnmi::SubscribeErr(ctx, **client, options_, queue);
  // SubscribeErr closed the queue, so the printer drains it and ends.
  printer.join();
  (*outputs)->StreamEnded(target);
  (*outputs)->Drain(std::chrono::seconds(5));
  const char wake = 0;
  base::WriteAll(signalPipe[1], std::string_view(&wake, 1));
  signalWatcher.join();
  relay.reset();

  if (!err || stopped || ctx.Err().code() == base::Code::kDeadlineExceeded) return 0;
  ReportError(err.message());
  return 1;
}

}  // namespace

std::unique_ptr<Subcommand> MakeSubscribe() { return std::make_unique<Subscribe>(); }

}  // namespace probe
