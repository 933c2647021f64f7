// One load of the full catalogue's schema document (inflate, parse, build) in a
// fresh process: nothing of it is cached or resident yet, as at start-up.
// Prints the load's wall time in milliseconds and the page faults it took.
// Not a benchmark binary: scripts/run-bench runs it as a process of its own.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "generated/openconfig/yang.h"

namespace {
long minorFaults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
}  // namespace

int main() {
  const long faults = minorFaults();
  const auto started = std::chrono::steady_clock::now();
  auto tree = openconfig::UnzipSchema();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
  if (!tree.ok()) {
    std::fprintf(stderr, "%s\n", tree.error().message().c_str());
    return 1;
  }
  std::printf("%.3f %ld\n", took.count(), minorFaults() - faults);
  return 0;
}
