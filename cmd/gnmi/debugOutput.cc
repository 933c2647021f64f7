/*
 * Prints protobuf messages to standard error while a process-wide flag is on. WithDebugMessages
 * hooks an observer into a call's context, and the observer hands each message it gets to
 * DebugMessage, which formats, masks and writes it.
 */
#include "cmd/gnmi/debugOutput.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <atomic>
#include <string>

#include "nucleus/callContext.h"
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
  // Keeps valid UTF-8 readable instead of turning its bytes into octal escapes.
  printer.SetUseUtf8StringEscaping(true);
  printer.PrintToString(message, &text);
  // The text form escapes what a device may send; a secret it echoes is masked.
  logging::WriteStderr("gnmi: debug: " + base::EscapeNonPrintable(what) + ":\n" + logging::Redacted(text));
}

base::Context WithDebugMessages(const base::Context& ctx, const std::string& address) {
  if (!enabled) return ctx;
  // The observer holds its own copy of address, so it does not depend on the caller's string
  // living as long as the context.
  return nucleus::WithMessageObserver(
      ctx, [address](nucleus::MessageDirection direction, const google::protobuf::Message& message) {
        const char* way = direction == nucleus::MessageDirection::kSent ? " to " : " from ";
        DebugMessage(std::string(message.GetDescriptor()->name()) + way + address, message);
      });
}

}  // namespace probe
