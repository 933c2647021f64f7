#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/gnmi/gnmi.pb.h"

namespace telemetry {

// The NATS subject of an update: PREFIX.TARGET.PATH-TOKENS, one token per
// path element (its name without the module) followed by one per key value,
// keys in name order:
//   /interfaces/interface[name=Ethernet1]/state/counters/in-octets from r1
//   -> PREFIX.r1.interfaces.interface.Ethernet1.state.counters.in-octets
// so that `PREFIX.*.interfaces.interface.*.state.counters.>` selects a leaf
// of every interface of every target. prefix is used as given (it may hold
// dots of its own).
std::string Subject(std::string_view prefix, std::string_view target, std::span<const gnmi::PathElem* const> path);

// text as one subject token: what NATS gives a meaning to or refuses ('.',
// '*', '>', blanks and control characters), '%' and bytes beyond ASCII become
// %XX (upper-case hex); an empty text becomes "%". Reversible, and names
// made of letters, digits, '-', '_' and ':' stay as they are.
std::string SubjectToken(std::string_view text);

// True when prefix is one or more valid subject tokens joined by dots, with
// no wildcard: what the stream's subjects are built on.
bool ValidSubjectPrefix(std::string_view prefix);

}  // namespace telemetry
