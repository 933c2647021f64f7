/*
 * Runs one thread that passes each completion to the Step its tag points to.
 */
#include "platform/gnmi/streamDriver.h"

namespace gnmi {

StreamDriver::StreamDriver()
    : thread_([this] {
        void* tag = nullptr;
        bool ok = false;
        while (queue_.Next(&tag, &ok)) {
          { const std::lock_guard<std::mutex> started(starting_); }
          static_cast<Step*>(tag)->Done(ok);
        }
      }) {}

StreamDriver::~StreamDriver() {
  // Next returns false only once the queue is shut down and drained, so join must come second.
  queue_.Shutdown();
  thread_.join();
}

}  // namespace gnmi
