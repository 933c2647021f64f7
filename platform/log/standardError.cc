#include "platform/log/standardError.h"

#include <unistd.h>

#include "platform/base/writeAll.h"

namespace logging {

// Standard error is where a failure would be told: one that cannot be written is lost.
void WriteStderr(std::string_view record) { (void)base::WriteAll(STDERR_FILENO, record); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace logging
