#include "platform/log/processExit.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

namespace logging {

void ExitProcess(int status) {
  constexpr auto kFlushLimit = std::chrono::seconds(10);
  // The flush runs on its own thread so that a full pipe on stdout cannot hold
  // the exit back for longer than the limit.
  auto flushed = std::make_shared<std::promise<void>>();
  std::future<void> done = flushed->get_future();
  std::thread([flushed] {
    std::fflush(nullptr);
    flushed->set_value();
  }).detach();
  done.wait_for(kFlushLimit);
  ::_exit(status);
}

}  // namespace logging
