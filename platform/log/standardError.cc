#include "platform/log/standardError.h"

#include <unistd.h>

#include "platform/base/writeAll.h"

namespace logging {

void WriteStderr(std::string_view record) { base::WriteAll(STDERR_FILENO, record); }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace logging
