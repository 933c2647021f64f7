#pragma once

#include <string_view>

namespace base {

// WriteAll writes text to fd, continuing a partial or interrupted write(2)
// until all of it is written. Each call starts as one write, so short texts
// from several threads do not interleave. Write errors are dropped: the
// callers write to the terminal and have nowhere left to report them.
void WriteAll(int fd, std::string_view text);

}  // namespace base
