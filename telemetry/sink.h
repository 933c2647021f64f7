#pragma once

#include <string_view>

#include "telemetry/update.h"

namespace telemetry {

// Where subscription updates leave the process. Receive and StreamEnded may
// be called from several threads at once (one per device stream).
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Receive(const Update& update) = 0;
  // The stream of target ended: what the sink holds of it is no longer live.
  virtual void StreamEnded(std::string_view target) = 0;
};

}  // namespace telemetry
