#pragma once

#include <string>
#include <string_view>

#include "platform/base/context.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace probe {

// --debug: what a run sends and receives, on standard error, secrets as ***.
// The flag is set once while the command line is read, before any thread
// starts; the subcommands only ask.
void EnableDebugOutput();
bool DebugOutputEnabled();

// When --debug is on: writes "gnmi: debug: WHAT:" and the message in
// protobuf text form to standard error in one piece, registered secrets
// (the password and token of this run) and every credential field shown as
// ***. Nothing when it is off. Any thread may call it.
void DebugMessage(std::string_view what, const google::protobuf::Message& message);

// When --debug is on: ctx with a message observer (nucleus/callContext.h)
// that writes each message a call sends or receives with DebugMessage, as
// "GetRequest to ADDRESS" and "GetResponse from ADDRESS". Otherwise ctx.
base::Context WithDebugMessages(const base::Context& ctx, const std::string& address);

}  // namespace probe
