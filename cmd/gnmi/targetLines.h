#pragma once

#include <memory>
#include <string>

#include "cmd/gnmi/output.h"

namespace probe {

// Puts one target's name on every line of its answer, so that the answers of
// several targets can share standard output: text lines get "(NAME) " in the
// target slot of the subscription lines (after the "[TIME] " a line starts
// with, else at its start), JSON lines (objects) a first member "target".
// Only complete lines go on to the sink, each batch in one piece; the
// remainder waits for the next text, or for Flush.
class TargetLines {
 public:
  TargetLines(const std::string& name, bool json, OutputSink sink);
  // The sink the target's answer is written to; it may outlive this object.
  OutputSink Sink() const;
  // Passes on a last line that had no newline. The first error of the sink stays.
  base::Error Flush();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Serialises the writes of several threads to sink: each text reaches it
// whole, never interleaved with another's.
OutputSink SerializedSink(OutputSink sink);

}  // namespace probe
