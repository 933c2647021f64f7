#pragma once

#include <string_view>

#include "platform/base/error.h"

namespace base {

// WriteAll writes text to fd, continuing a partial or interrupted write(2)
// until all of it is written. Each call starts as one write, so short texts
// from several threads do not interleave. A failed write ends it with an
// Internal error holding the system's reason ("nothing written" when write(2)
// wrote nothing); callers writing to the terminal may drop it, having nowhere
// left to report it.
Error WriteAll(int fd, std::string_view text);

}  // namespace base
