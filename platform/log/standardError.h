#pragma once

#include <string_view>

namespace logging {

// WriteStderr writes record to standard error in one write(2) call, so records
// from several threads never interleave; only a partial or interrupted write is
// continued by further calls. Write errors are dropped: there is nowhere left
// to report them.
void WriteStderr(std::string_view record);

// True when standard error is a terminal.
bool StderrIsTerminal();

}  // namespace logging
