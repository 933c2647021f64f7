#pragma once

#include <string>

namespace logging {

// The calling thread's call trace, symbolised, one frame a line (a frame's
// address where no symbol can be found). The fatal record of the auxiliary
// logger and a binding's failed start-up write it after their message.
std::string CallTrace();

}  // namespace logging
