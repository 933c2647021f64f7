#include "platform/gnmi/streamDriver.h"

namespace gnmi {

StreamDriver::StreamDriver()
    : thread_([this] {
        void* tag = nullptr;
        bool ok = false;
        while (queue_.Next(&tag, &ok)) static_cast<Step*>(tag)->Done(ok);
      }) {}

StreamDriver::~StreamDriver() {
  queue_.Shutdown();
  thread_.join();
}

}  // namespace gnmi
