#include "gnmiclient/operation.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdint>
#include <string_view>

#include "gnmiclient/internal/jsonText.h"
#include "gnmiclient/internal/operation.h"
#include "gnmiclient/path.h"
#include "platform/base/quote.h"
#include "platform/base/base64.h"
#include "platform/base/number.h"
#include "platform/base/rfc3339.h"
#include "platform/base/writeAll.h"

// Update.value and SubscribeResponse.error are deprecated in the protocol;
// older targets still send them, so they are read on purpose.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace gnmi {

namespace {

constexpr std::string_view kPollPrompt = "Press ENTER to send a poll request: ";

constexpr uint64_t kPowersOfTen[] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
};
constexpr uint32_t kMaxPlainPrecision = 18;

// The packed message under its type URL when this binary knows the type and
// the bytes parse, else the Any's own fields. Checked here first, since the
// printer logs a warning for every Any it cannot expand.
bool canExpand(const google::protobuf::Any& any) {
  const std::string_view url = any.type_url();
  const google::protobuf::Descriptor* type =
      google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
          std::string(url.substr(url.rfind('/') + 1)));  // no slash: npos + 1 is 0
  if (type == nullptr) return false;
  std::unique_ptr<google::protobuf::Message> value(
      google::protobuf::MessageFactory::generated_factory()->GetPrototype(type)->New());
  return value->ParseFromString(any.value());
}

std::string strAny(const google::protobuf::Any& any) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetSingleLineMode(true);
  printer.SetExpandAny(canExpand(any));
  std::string text;
  printer.PrintToString(any, &text);
  // Single-line mode ends every field with a blank, the last one included.
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Byte by byte, so nothing after the line is taken from a shared input. A
// byte on `stop` (when given) ends the wait too.
void readLine(int fd, int stop = -1) {
  char c;
  for (;;) {
    if (stop >= 0) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
      const int ready = ::poll(fds, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return;
    }
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return;
  }
}

// One subscription after its context is set up: open the stream, send the
// request, hand every response to the queue and, in poll mode, prompt, read a
// line and poll after each sync response, until the stream ends or fails. The
// stream outlives run() so that the caller closes the queue before cancelling
// ends the stream.
class SubscriptionRun {
 public:
  SubscriptionRun(Client& client, const SubscribeOptions& options, ResponseQueue& respChan, int out, int in)
      : client_(client), options_(options), respChan_(respChan), out_(out), in_(in) {}

  ~SubscriptionRun() {
    if (!quietWatcher_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    (void)base::WriteAll(stop_[1], "x");  // a pipe of our own, never full
    quietWatcher_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }

  base::Error run(const base::Context& ctx) {
    base::Result<std::unique_ptr<SubscribeStream>> stream = client_.Subscribe(ctx);
    if (!stream.ok()) return stream.error();
    stream_ = std::move(*stream);
    base::Result<SubscribeRequest> request = NewSubscribeRequest(options_);
    if (!request.ok()) return request.error();
    if (base::Error err = stream_->Write(*request); err) return err;
    // Some targets end a once stream only after the client's side is closed.
    if (options_.Mode == "once") stream_->CloseWrites();
    const bool poll = options_.Mode == "poll";
    if (poll && options_.PollQuietInterval > 0 && ::pipe(stop_) == 0) {
      quietWatcher_ = std::thread([this] { watchQuiet(); });
    }
    for (;;) {
      base::Result<std::shared_ptr<const EncodedSubscribeResponse>> response = stream_->ReadEncoded();
      if (!response.ok()) return response.error();
      if (*response == nullptr) return {};
      const bool sync = (*response)->ResponseCase() == SubscribeResponse::kSyncResponse;
      respChan_.Put(std::move(*response));
      if (poll && heard(sync)) {
        if (base::Error err = sendPoll(); err) return err;
      }
    }
  }

 private:
  base::Error sendPoll() {
    (void)base::WriteAll(out_, kPollPrompt);  // a prompt nobody sees stops no poll
    readLine(in_, quietWatcher_.joinable() ? stop_[0] : -1);
    SubscribeRequest pollRequest;
    pollRequest.mutable_poll();
    base::Error err = stream_->Write(pollRequest);
    std::lock_guard lock(mutex_);
    roundOpen_ = true;
    lastHeard_ = std::chrono::steady_clock::now();
    return err;
  }

  // Notes a response; true when it is a sync response that ends the open
  // round here (the quiet watcher may have ended it already).
  bool heard(bool sync) {
    std::lock_guard lock(mutex_);
    lastHeard_ = std::chrono::steady_clock::now();
    if (!sync || !roundOpen_) return false;
    roundOpen_ = false;
    return true;
  }

  // A device that sends no sync response after a poll: the round ends once
  // nothing has come for PollQuietInterval, and the next poll is asked for.
  void watchQuiet() {
    const std::chrono::nanoseconds quiet(options_.PollQuietInterval);
    std::unique_lock lock(mutex_);
    while (!ended_) {
      const auto due = lastHeard_ + quiet;
      if (!roundOpen_ || std::chrono::steady_clock::now() < due) {
        changed_.wait_until(lock, roundOpen_ ? due : std::chrono::steady_clock::now() + quiet);
        continue;
      }
      roundOpen_ = false;
      lock.unlock();
      // A failed poll ends the stream, which the reading thread then reports.
      (void)sendPoll();
      lock.lock();
    }
  }

  Client& client_;
  const SubscribeOptions& options_;
  ResponseQueue& respChan_;
  const int out_;
  const int in_;
  std::unique_ptr<SubscribeStream> stream_;
  // Poll rounds, when a quiet interval may end them.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool roundOpen_ = true;  // the first round is the initial answer
  bool ended_ = false;
  std::chrono::steady_clock::time_point lastHeard_ = std::chrono::steady_clock::now();
  int stop_[2] = {-1, -1};
  std::thread quietWatcher_;
};

}  // namespace

std::string strDecimal64(const Decimal64& d) {
  const int64_t digits = d.digits();
  const uint32_t precision = d.precision();
  if (precision == 0) return std::to_string(digits) + ".0";
  // Unsigned negation: the smallest int64 has no positive counterpart.
  const uint64_t magnitude = digits < 0 ? 0 - static_cast<uint64_t>(digits) : static_cast<uint64_t>(digits);
  std::string text = digits < 0 ? "-" : "";
  if (precision > kMaxPlainPrecision) {
    text += std::to_string(magnitude) + "e-" + std::to_string(precision);
    return text;
  }
  const uint64_t scale = kPowersOfTen[precision];
  text += std::to_string(magnitude / scale);
  text += '.';
  const std::string fraction = std::to_string(magnitude % scale);
  text.append(precision - fraction.size(), '0');
  text += fraction;
  return text;
}

std::string strLeaflist(const ScalarArray& v) {
  std::string text = "[";
  for (int i = 0; i < v.element_size(); ++i) {
    if (i > 0) text += ", ";
    text += StrVal(v.element(i));
  }
  text += ']';
  return text;
}

bool IsTextKind(TypedValue::ValueCase kind) {
  switch (kind) {
    case TypedValue::kStringVal:
    case TypedValue::kAsciiVal:
    case TypedValue::kBytesVal:
    case TypedValue::kProtoBytes:
    case TypedValue::kJsonVal:
    case TypedValue::kJsonIetfVal:
      return true;
    default:
      return false;
  }
}

std::string StrTextVal(TypedValue::ValueCase kind, std::string_view text) {
  switch (kind) {
    case TypedValue::kBytesVal:
    case TypedValue::kProtoBytes:
      return base::Base64Encode(text);
    case TypedValue::kJsonVal:
    case TypedValue::kJsonIetfVal:
      return strJSON(text);
    default:
      return std::string(text);
  }
}

std::string StrVal(const TypedValue& val) {
  switch (val.value_case()) {
    case TypedValue::kStringVal:
      return StrTextVal(val.value_case(), val.string_val());
    case TypedValue::kAsciiVal:
      return StrTextVal(val.value_case(), val.ascii_val());
    case TypedValue::kIntVal:
      return std::to_string(val.int_val());
    case TypedValue::kUintVal:
      return std::to_string(val.uint_val());
    case TypedValue::kBoolVal:
      return val.bool_val() ? "true" : "false";
    case TypedValue::kBytesVal:
      return StrTextVal(val.value_case(), val.bytes_val());
    case TypedValue::kProtoBytes:
      return StrTextVal(val.value_case(), val.proto_bytes());
    case TypedValue::kFloatVal:
      return base::FormatFloat(val.float_val());
    case TypedValue::kDecimalVal:
      return strDecimal64(val.decimal_val());
    case TypedValue::kLeaflistVal:
      return strLeaflist(val.leaflist_val());
    case TypedValue::kAnyVal:
      return strAny(val.any_val());
    case TypedValue::kJsonVal:
      return StrTextVal(val.value_case(), val.json_val());
    case TypedValue::kJsonIetfVal:
      return StrTextVal(val.value_case(), val.json_ietf_val());
    case TypedValue::VALUE_NOT_SET:
      break;
  }
  return "";
}

std::string StrUpdateVal(const Update& u) {
  if (!u.has_value()) return StrVal(u.val());
  const Value& value = u.value();
  switch (value.type()) {
    case JSON:
    case JSON_IETF:
      return strJSON(value.value());
    case BYTES:
    case PROTO:
      return base::Base64Encode(value.value());
    default:
      return value.value();
  }
}

bool HasValue(const Update& u) {
  return u.has_value() || (u.has_val() && u.val().value_case() != TypedValue::VALUE_NOT_SET);
}

namespace {

// What the reader's terminal shows of a rendered value (ShownUpdateVal).
std::string shownText(std::string_view text, bool json) {
  // A JSON value's raw line ends are its indentation: its strings cannot hold
  // any. No JSON text starts with "(": that is the error form, whose tail is
  // the device's bytes as they came, so it stays on one line.
  if (!json || text.starts_with('(')) return base::EscapeNonPrintable(text);
  std::string out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out += base::EscapeNonPrintable(text.substr(start, end - start));
    out += '\n';
  }
  out += base::EscapeNonPrintable(text.substr(start));
  return out;
}

bool isJsonKind(TypedValue::ValueCase kind) { return kind == TypedValue::kJsonVal || kind == TypedValue::kJsonIetfVal; }

}  // namespace

std::string ShownUpdateVal(const Update& u) {
  const bool json = u.has_value() ? u.value().type() == JSON || u.value().type() == JSON_IETF
                                  : isJsonKind(u.val().value_case());
  return shownText(StrUpdateVal(u), json);
}

std::string ShownVal(const ValueView& view) {
  switch (view.kind) {
    case TypedValue::kStringVal:
    case TypedValue::kAsciiVal:
      return shownText(view.text, false);
    default:
      break;
  }
  if (IsTextKind(view.kind)) return shownText(StrTextVal(view.kind, view.text), isJsonKind(view.kind));
  TypedValue value;  // the kinds that are numbers or messages of their own, all small
  AssignValue(view, value);
  return shownText(StrVal(value), false);
}

std::string UpdateTextHead(std::string_view prefixText, const Path* path, bool hasValue) {
  std::string line = base::EscapeNonPrintable(JoinedPath(prefixText, path));
  line += hasValue ? " = " : " (no value)\n";
  return line;
}

std::string UpdateText(std::string_view prefixText, const Update& u) {
  const bool hasValue = HasValue(u);
  std::string line = UpdateTextHead(prefixText, u.has_path() ? &u.path() : nullptr, hasValue);
  if (hasValue) {
    line += ShownUpdateVal(u);
    line += '\n';
  }
  return line;
}

std::string DeleteText(std::string_view prefixText, const Path& path) {
  return "Deleted " + base::EscapeNonPrintable(JoinedPath(prefixText, &path)) + "\n";
}

std::string SubscriptionLineLead(int64_t timestamp, std::string_view target) {
  std::string lead = "[";  // built by appending: gcc 12 warns falsely (-Wrestrict) about "[" + text
  lead += base::FormatRFC3339NanoUTC(timestamp);
  lead += "] ";
  // Names are the device's: what is not printable is escaped, so that a
  // hostile device cannot drive the reader's terminal through them.
  if (!target.empty()) {
    lead += '(';
    lead += base::EscapeNonPrintable(target);
    lead += ") ";
  }
  return lead;
}

std::string SubscriptionLines(const Notification& n) {
  const std::string lead = SubscriptionLineLead(n.timestamp(), n.prefix().target());
  const std::string prefix = StrPath(n.has_prefix() ? &n.prefix() : nullptr);
  std::string lines;
  for (const Update& u : n.update()) {
    lines += lead;
    lines += UpdateText(prefix, u);
  }
  for (const Path& p : n.delete_()) {
    lines += lead;
    lines += DeleteText(prefix, p);
  }
  return lines;
}

base::Error LogSubscribeResponse(const SubscribeResponse& response, int out) {
  switch (response.response_case()) {
    case SubscribeResponse::kUpdate:
      // Lines that cannot be written are lost, not an error of the device.
      (void)base::WriteAll(out, SubscriptionLines(response.update()));
      return {};
    case SubscribeResponse::kSyncResponse:
      if (!response.sync_response()) return base::UnknownError("initial sync failed");
      return {};
    case SubscribeResponse::kError:
      return base::UnknownError(response.error().message());
    case SubscribeResponse::RESPONSE_NOT_SET:
      break;
  }
  return {};
}

base::Error SubscribeErr(const base::Context& ctx, Client& client, const SubscribeOptions& subscribeOptions,
                         ResponseQueue& respChan, int out, int in) {
  auto [subscribeCtx, cancel] = ctx.WithCancel();
  SubscriptionRun running(client, subscribeOptions, respChan, out, in);
  base::Error err = running.run(subscribeCtx);
  respChan.Close();
  cancel();
  return err;
}

}  // namespace gnmi
