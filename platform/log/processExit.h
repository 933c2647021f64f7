#pragma once

namespace logging {

// ExitProcess flushes the C stdio streams (std::cout writes through them),
// waiting at most 10 seconds for a blocked reader, then ends the process with
// status. Destructors and atexit handlers do not run: other threads, the gRPC
// runtime's among them, may still be using objects they would destroy.
[[noreturn]] void ExitProcess(int status);

}  // namespace logging
