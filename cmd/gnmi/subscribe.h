#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi subscribe PATH...: one subscription built with NewSubscribeRequest and
// run through the gNMI transport, whose printing task shows each response as
// the subscription lines (or, --format json, one object per notification per
// line and {"sync_response":true}; prototext: each response in protobuf text
// form). In poll mode each line of standard input asks for one more round and
// the end of input ends the subscription; once mode ends at the sync
// response. It ends cleanly (status 0, every line received printed) when the
// device ends the stream, when --timeout (the whole subscription's deadline)
// runs out, or on SIGINT or SIGTERM (signalStop.h); an error response or a
// failed write to standard output ends the process with a fatal record
// (status 1), as the transport's printing task does; a failed call gives
// status 1.
std::unique_ptr<Subcommand> MakeSubscribe();

}  // namespace probe
