/*
 * Spreads updates over one or more JetStream streams, each with its own publisher. Start builds
 * the layout, then for each stream in turn a connection, if it is not the first, and a publisher;
 * a failure at any step returns the error and destroys what was built so far. Receive picks the
 * publisher by the message's subject, while Drain and the totals go over all of them.
 */
#include "telemetry/jetStreamSink.h"

#include <algorithm>

#include "platform/base/uuid.h"
#include "telemetry/subject.h"

namespace telemetry {

base::Result<std::unique_ptr<JetStreamSink>> JetStreamSink::Start(NatsConnection& nats, Options options,
                                                                  Encoder encoder, CollectorFigures& figures) {
  if (!ValidSubjectPrefix(options.subjectPrefix)) {
    return base::InvalidArgumentError("--subject: \"" + options.subjectPrefix +
                                      "\" is not a NATS subject (tokens joined by dots, no blanks, '*' or '>')");
  }
  auto id = base::Uuid::NewRandom();
  if (!id.ok()) return id.error();
  StreamLayout layout{.prefix = options.subjectPrefix,
                      .name = options.stream.empty() ? StreamNameOf(options.subjectPrefix) : options.stream,
                      .count = std::max(options.streams, 1),
                      .replicas = options.replicas};
  std::unique_ptr<JetStreamSink> sink(new JetStreamSink(std::move(layout), std::move(encoder)));
  const StreamLayout& streams = sink->layout_;
  // Shares of the whole: more streams hold no more, and wait no longer for
  // their acknowledgements (a window of each beyond what the server takes in
  // ackWait is sent twice).
  const auto count = static_cast<size_t>(streams.count);
  // Rounded up, so a small limit never becomes a share of 0: 100000 over 3 streams gives 33334
  // each. The window below rounds down instead, 16384 over 3 giving 5461, with at least 1.
  const size_t bufferShare = (options.bufferLimit + count - 1) / count;
  const int64_t windowShare = std::max<int64_t>(options.maxInFlight / streams.count, 1);
  for (int k = 0; k < streams.count; ++k) {
    NatsConnection* connection = &nats;
    if (k > 0) {
      auto more = NatsConnection::Connect(nats.settings(), figures);
      if (!more.ok()) return more.error();
      // The sink owns the connection through a unique_ptr, so this pointer stays good when the
      // vector grows.
      connection = sink->connections_.emplace_back(std::move(*more)).get();
    }
    auto publisher = StreamPublisher::Start(
        *connection, streams,
        {.stream = k,
         .idPrefix = id->String() + "-" + std::to_string(k) + "-",
         .bufferLimit = bufferShare,
         .maxInFlight = windowShare,
         .ackWait = options.ackWait},
        figures);
    if (!publisher.ok()) return publisher.error();
    // Checked once, through the first publisher, before further connections are opened.
    if (k == 0) {
      if (base::Error err = streams.Check(publisher.value()->jetStream())) return err;
    }
    sink->publishers_.push_back(std::move(*publisher));
  }
  return sink;
}

void JetStreamSink::Receive(const Update& update) {
  StreamPublisher::Message message{.subject = Subject(layout_.prefix, update.target, update.path),
                                   .data = encoder_(update)};
  // publishers_ is filled in stream order, so the stream's number is also its index.
  const int k = layout_.StreamOf(message.subject);
  publishers_[static_cast<size_t>(k)]->Publish(std::move(message));
}

bool JetStreamSink::Drain(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool drained = true;
  // Drain stands left of && so that each publisher is still drained after one has failed. They
  // share one deadline, so the waits do not add up.
  for (const auto& publisher : publishers_) drained = publisher->Drain(deadline) && drained;
  return drained;
}

uint64_t JetStreamSink::acknowledged() const {
  uint64_t sum = 0;
  for (const auto& publisher : publishers_) sum += publisher->acknowledged();
  return sum;
}

size_t JetStreamSink::buffered() const {
  size_t sum = 0;
  for (const auto& publisher : publishers_) sum += publisher->buffered();
  return sum;
}

}  // namespace telemetry
