#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/result.h"
#include "telemetry/collectorFigures.h"
#include "telemetry/natsConnection.h"
#include "telemetry/sink.h"

typedef struct __jsCtx jsCtx;
typedef struct __natsMsg natsMsg;
struct jsPubAck;
struct jsPubAckErr;

namespace telemetry {

// Publishes every update as one message into a JetStream stream, on the
// subject Subject() gives it. Publishing is asynchronous: a thread of the
// sink hands messages to NATS while at most maxInFlight wait for their
// acknowledgement; one that is refused or not acknowledged within ackWait
// goes back into the buffer and is sent again under the same message id, so
// the stream's duplicate window keeps it from being stored twice. While NATS
// cannot take messages, the buffer holds at most bufferLimit; beyond, the
// oldest is dropped and counted (CollectorFigures::Dropped).
class JetStreamSink final : public Sink {
 public:
  // The message body of an update.
  using Encoder = std::function<std::string(const Update&)>;
  struct Options {
    std::string subjectPrefix = "gnmi";
    std::string stream;  // empty: the prefix in upper case, '.' as '_' ("gnmi" -> "GNMI")
    size_t bufferLimit = 100000;
    int replicas = 1;  // of a stream made here: copies kept by the servers of a cluster
    int64_t maxInFlight = 16384;
    std::chrono::milliseconds ackWait{3000};
  };

  // Creates the stream (subjects PREFIX.>, file storage, replicas) when it is absent.
  // Errors: an invalid prefix, or "nats: ..." of the stream's creation.
  static base::Result<std::unique_ptr<JetStreamSink>> Start(NatsConnection& nats, Options options,
                                                            Encoder encoder, CollectorFigures& figures);
  ~JetStreamSink() override;

  void Receive(const Update& update) override;
  void StreamEnded(std::string_view) override {}

  // Waits until every message taken is acknowledged or dropped, at most
  // limit; false when some are still waiting.
  bool Drain(std::chrono::milliseconds limit);

  const std::string& stream() const { return options_.stream; }
  uint64_t acknowledged() const { return acknowledged_; }
  size_t buffered() const;

 private:
  struct Message {
    std::string subject, data, id;
  };
  JetStreamSink(NatsConnection& nats, Options options, Encoder encoder, CollectorFigures& figures);
  void publishLoop();
  // Puts messages back in front, oldest first; drops beyond the limit. Under mutex_.
  void requeue(std::deque<Message>& messages);
  void keepWithinLimit();
  static void onAck(jsCtx*, natsMsg* msg, jsPubAck* ack, jsPubAckErr* error, void* self);

  NatsConnection& nats_;
  Options options_;
  Encoder encoder_;
  CollectorFigures& figures_;
  jsCtx* js_ = nullptr;
  std::string idPrefix_;
  std::atomic<uint64_t> nextId_{0}, acknowledged_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_, settled_;
  std::deque<Message> buffer_;
  std::atomic<int64_t> inFlight_{0};  // handed to NATS, not yet acknowledged
  bool stopping_ = false;
  bool published_ = false;  // by the publishing thread, read after it ended
  std::thread publisher_;
};

}  // namespace telemetry
