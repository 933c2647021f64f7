#pragma once

#include <string>

namespace logging {

// The calling thread's call trace, one frame a line in the form
// "object(symbol+0xoffset) [0xaddress]". Functions of the main program are
// named from its static symbol table, those of shared libraries from their
// exported symbols; a frame without a symbol keeps its address form
// ("object(+0xoffset) [0xaddress]", the offset from the object's load
// address), so a stripped program gives addresses only. The fatal record of
// the auxiliary logger and a binding's failed start-up write it after their
// message.
std::string CallTrace();

}  // namespace logging
