#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/base/result.h"
#include "telemetry/collectorFigures.h"
#include "telemetry/natsConnection.h"
#include "telemetry/streamLayout.h"

typedef struct __jsCtx jsCtx;
typedef struct __natsMsg natsMsg;
struct jsPubAck;
struct jsPubAckErr;

namespace telemetry {

// Publishes messages into one stream of a layout, on a connection it alone
// publishes on: the server takes a connection's messages one at a time, so
// streams scale only with connections of their own. A thread hands the
// messages to NATS while at most maxInFlight wait for their
// acknowledgement; one refused or not acknowledged within ackWait goes back
// into the buffer and is sent again under the same message id, so the
// stream's duplicate window keeps it from being stored twice. While NATS
// cannot take messages, the buffer holds at most bufferLimit; beyond, the
// oldest is dropped and counted (CollectorFigures::Dropped). Before a
// target's first message the stream is made to hold its subjects, and again
// after NATS found no stream for one.
class StreamPublisher {
 public:
  struct Message {
    std::string subject, data;
    std::string id;  // empty until first handed to NATS: the publishing thread numbers it then
  };
  struct Options {
    int stream = 0;        // of the layout
    std::string idPrefix;  // of every message id: unique to the publisher
    size_t bufferLimit = 100000;
    int64_t maxInFlight = 16384;
    std::chrono::milliseconds ackWait{3000};
  };

  // The one stream of a single-stream layout is made here, when absent.
  static base::Result<std::unique_ptr<StreamPublisher>> Start(NatsConnection& nats, const StreamLayout& layout,
                                                              Options options, CollectorFigures& figures);
  ~StreamPublisher();
  StreamPublisher(const StreamPublisher&) = delete;
  StreamPublisher& operator=(const StreamPublisher&) = delete;

  void Publish(Message message);
  // Waits until every message taken is acknowledged or dropped, at most
  // until deadline; false when some are still waiting.
  bool Drain(std::chrono::steady_clock::time_point deadline);

  uint64_t acknowledged() const { return acknowledged_; }
  size_t buffered() const;
  jsCtx* jetStream() const { return js_; }

 private:
  StreamPublisher(NatsConnection& nats, const StreamLayout& layout, Options options, CollectorFigures& figures)
      : nats_(nats), layout_(layout), options_(std::move(options)), figures_(figures) {}
  void publishLoop();
  // True when the stream holds the message's subject (made to, if need be).
  bool holds(const std::string& subject);
  // Puts messages back in front, oldest first; drops beyond the limit. Under mutex_.
  void requeue(std::deque<Message>& messages);
  void keepWithinLimit();
  static void onAck(jsCtx*, natsMsg* msg, jsPubAck* ack, jsPubAckErr* error, void* self);

  NatsConnection& nats_;
  const StreamLayout& layout_;
  const Options options_;
  CollectorFigures& figures_;
  jsCtx* js_ = nullptr;
  std::atomic<uint64_t> acknowledged_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_, settled_;
  std::deque<Message> buffer_;
  std::atomic<int64_t> inFlight_{0};  // handed to NATS, not yet acknowledged
  bool stopping_ = false;
  bool published_ = false;  // by the publishing thread, read after it ended
  uint64_t nextId_ = 0;     // the publishing thread's
  // The subjects the stream is known to hold (by SubjectsOf), the publishing
  // thread's own; forgotten when an acknowledgement says no stream took one.
  std::set<std::string, std::less<>> held_;
  std::atomic<bool> forget_{false};
  std::thread publisher_;
};

}  // namespace telemetry
