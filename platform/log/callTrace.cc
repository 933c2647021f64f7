#include "platform/log/callTrace.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace logging {

namespace {
constexpr int kMaxTraceFrames = 64;
}  // namespace

std::string CallTrace() {
  void* frames[kMaxTraceFrames];
  const int count = ::backtrace(frames, kMaxTraceFrames);
  char** symbols = ::backtrace_symbols(frames, count);
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (symbols != nullptr) {
      out += symbols[i];
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", frames[i]);
      out += address;
    }
    out += '\n';
  }
  std::free(symbols);
  return out;
}

}  // namespace logging
