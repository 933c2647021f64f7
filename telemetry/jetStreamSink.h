#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/result.h"
#include "telemetry/collectorFigures.h"
#include "telemetry/natsConnection.h"
#include "telemetry/sink.h"
#include "telemetry/streamLayout.h"
#include "telemetry/streamPublisher.h"

namespace telemetry {

// Publishes every update as one message into JetStream, on the subject
// Subject() gives it, with a message id of its own: into one stream, or
// into several of a StreamLayout, each target's into its stream, each
// stream published to on a connection of its own (StreamPublisher).
class JetStreamSink final : public Sink {
 public:
  // The message body of an update.
  using Encoder = std::function<std::string(const Update&)>;
  struct Options {
    std::string subjectPrefix = "gnmi";
    std::string stream;  // empty: the prefix's (StreamNameOf: "gnmi" -> "GNMI")
    int streams = 1;     // more: streams STREAM-0 .. STREAM-(streams-1), each a share of the targets
    size_t bufferLimit = 100000;  // in all, shared evenly by the streams
    int replicas = 1;  // of a stream made here: copies kept by the servers of a cluster
    int64_t maxInFlight = 16384;  // in all, shared evenly by the streams
    std::chrono::milliseconds ackWait{3000};
  };

  // nats publishes into the first stream; each further stream connects by
  // nats's settings. One stream is made at once when absent; several are
  // checked to be of this layout and made as their targets come. Errors: an
  // invalid prefix, or "nats: ..." of the connections and streams.
  static base::Result<std::unique_ptr<JetStreamSink>> Start(NatsConnection& nats, Options options,
                                                            Encoder encoder, CollectorFigures& figures);
  ~JetStreamSink() override = default;

  void Receive(const Update& update) override;
  void StreamEnded(std::string_view) override {}

  // Waits until every message taken is acknowledged or dropped, at most
  // limit; false when some are still waiting.
  bool Drain(std::chrono::milliseconds limit);

  const StreamLayout& layout() const { return layout_; }
  // The one stream's name; of several, their stem.
  const std::string& stream() const { return layout_.name; }
  uint64_t acknowledged() const;
  size_t buffered() const;

 private:
  JetStreamSink(StreamLayout layout, Encoder encoder) : layout_(std::move(layout)), encoder_(std::move(encoder)) {}

  const StreamLayout layout_;
  Encoder encoder_;
  // Destroyed before the connections they publish on.
  std::vector<std::unique_ptr<NatsConnection>> connections_;  // of the streams after the first
  std::vector<std::unique_ptr<StreamPublisher>> publishers_;
};

}  // namespace telemetry
