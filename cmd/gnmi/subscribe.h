#pragma once

#include <memory>

#include "cmd/gnmi/subcommand.h"

namespace probe {

// gnmi subscribe PATH...: one subscription built with NewSubscribeRequest and
// run by the toolkit's SubscribeErr into a response queue, printed by a task
// of its own as the subscription lines (or, --format json, one object per
// notification per line). In poll mode each line of standard input asks for
// one more round and the end of input ends the subscription. It ends cleanly
// (status 0, every line received printed) when the device ends the stream,
// when --timeout (the whole subscription's deadline) runs out, or on SIGINT
// or SIGTERM; an error response ends the process with a fatal record (status
// 1), as the transport's printing task does; a failed call gives status 1.
std::unique_ptr<Subcommand> MakeSubscribe();

}  // namespace probe
