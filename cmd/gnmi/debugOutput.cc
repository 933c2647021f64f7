#include "cmd/gnmi/debugOutput.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <atomic>
#include <string>

#include "platform/base/quote.h"
#include "platform/log/redaction.h"
#include "platform/log/standardError.h"

namespace probe {

namespace {
std::atomic<bool> enabled{false};
}  // namespace

void EnableDebugOutput() { enabled = true; }

bool DebugOutputEnabled() { return enabled; }

void DebugMessage(std::string_view what, const google::protobuf::Message& message) {
  if (!enabled) return;
  std::string text;
  google::protobuf::TextFormat::Printer printer;
  printer.SetUseUtf8StringEscaping(true);
  printer.PrintToString(message, &text);
  // The text form escapes what a device may send; a secret it echoes is masked.
  logging::WriteStderr("gnmi: debug: " + base::EscapeNonPrintable(what) + ":\n" + logging::Redacted(text));
}

}  // namespace probe
