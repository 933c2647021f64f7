/*
 * Rewrites a target's output line by line so that each completed line carries the target's label,
 * then passes the result on. Sink and Flush work on one shared State, which keeps the unfinished
 * line and the first error between calls. State takes no lock, so writes for one target must not
 * overlap; SerializedSink locks only around the sink it wraps.
 */
#include "cmd/gnmi/targetLines.h"

#include <mutex>
#include <string_view>

#include "cmd/gnmi/jsonOutput.h"
#include "platform/base/quote.h"

namespace probe {

struct TargetLines::State {
  std::string label;  // "(NAME) " for text, "\"target\":NAME" for JSON
  bool json;
  OutputSink sink;
  std::string pending;  // the start of a line whose newline has not come yet
  base::Error err;

  void addLine(std::string_view line, std::string& out) const {
    if (json) {
      // Every JSON line is an object: the name goes in as its first member.
      if (line.starts_with('{')) {
        out += '{';
        out += label;
        // The comma is needed only when members follow: {"a":1} becomes {"target":"r1","a":1}, but
        // {} becomes {"target":"r1"}.
        if (!line.substr(1).starts_with('}')) out += ',';
        out += line.substr(1);
      } else {
        out += line;
      }
      return;
    }
    size_t at = 0;
    if (line.starts_with('[')) {
      // With no closing "] " the label leads the line; otherwise "[T] x" becomes "[T] (r1) x".
      if (const size_t close = line.find("] "); close != std::string_view::npos) at = close + 2;
    }
    out += line.substr(0, at);
    out += label;
    out += line.substr(at);
  }

  base::Error write(std::string_view text, bool last) {
    // Once the sink has failed, later text is dropped and the same error returned.
    if (err) return err;
    std::string out;
    out.reserve(text.size() + pending.size() + label.size() * 4);
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', start)) {
      if (pending.empty()) {
        addLine(text.substr(start, end + 1 - start), out);
      } else {
        // "ab" and then "c\nd" gives one labelled "abc\n" and leaves "d" pending.
        pending += text.substr(start, end + 1 - start);
        addLine(pending, out);
        pending.clear();
      }
      start = end + 1;
    }
    pending += text.substr(start);
    if (last && !pending.empty()) {
      addLine(pending, out);
      pending.clear();
    }
    if (!out.empty()) err = sink(out);
    return err;
  }
};

namespace {
// Built by appending: gcc 12 warns falsely (-Wrestrict) about "(" + text.
std::string labelOf(const std::string& name, bool json) {
  std::string label = json ? "\"target\":" : "(";
  label += json ? JsonString(name) : base::EscapeNonPrintable(name);
  if (!json) label += ") ";
  return label;
}
}  // namespace

TargetLines::TargetLines(const std::string& name, bool json, OutputSink sink)
    : state_(std::make_shared<State>(
          State{.label = labelOf(name, json), .json = json, .sink = std::move(sink), .pending = {}, .err = {}})) {}

OutputSink TargetLines::Sink() const {
  return [state = state_](std::string_view text) { return state->write(text, false); };
}

base::Error TargetLines::Flush() { return state_->write({}, true); }

OutputSink SerializedSink(OutputSink sink) {
  // Copies of the returned sink share this mutex; it is not recursive, so sink must not write back
  // through the wrapper.
  auto mutex = std::make_shared<std::mutex>();
  return [mutex, sink = std::move(sink)](std::string_view text) {
    std::lock_guard lock(*mutex);
    return sink(text);
  };
}

}  // namespace probe
