#include "telemetry/streamPublisher.h"

#include <nats/nats.h>

namespace telemetry {

namespace {

// Messages handed to NATS per turn of the publishing thread.
constexpr size_t kBatch = 1024;
// Before the next try when the stream could not be made to hold a subject.
constexpr std::chrono::milliseconds kEnsureRetry{250};

}  // namespace

base::Result<std::unique_ptr<StreamPublisher>> StreamPublisher::Start(NatsConnection& nats,
                                                                      const StreamLayout& layout, Options options,
                                                                      CollectorFigures& figures) {
  std::unique_ptr<StreamPublisher> publisher(new StreamPublisher(nats, layout, std::move(options), figures));
  jsOptions jsOpts;
  jsOptions_Init(&jsOpts);
  jsOpts.PublishAsync.MaxPending = publisher->options_.maxInFlight;
  jsOpts.PublishAsync.AckHandler = &StreamPublisher::onAck;
  jsOpts.PublishAsync.AckHandlerClosure = publisher.get();
  jsOpts.PublishAsync.StallWait = 50;
  natsStatus s = natsConnection_JetStream(&publisher->js_, nats.get(), &jsOpts);
  if (s != NATS_OK) return base::UnavailableError("nats: JetStream: " + NatsErrorText(s));
  if (layout.count <= 1) {
    if (base::Error err = layout.Ensure(publisher->js_, 0, layout.SubjectsOf(""))) return err;
    publisher->held_.emplace();
  }
  publisher->publisher_ = std::thread([raw = publisher.get()] { raw->publishLoop(); });
  return publisher;
}

StreamPublisher::~StreamPublisher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (publisher_.joinable()) publisher_.join();
  if (js_ != nullptr) {
    // Acknowledgements still due must not reach a publisher that is gone.
    jsPubOptions wait;
    jsPubOptions_Init(&wait);
    wait.MaxWait = 1000;
    js_PublishAsyncComplete(js_, &wait);
    // The library keeps no list before the first publication (and fails on asking for it).
    natsMsgList pending{};
    if (published_ && js_PublishAsyncGetPendingList(&pending, js_) == NATS_OK) natsMsgList_Destroy(&pending);
    jsCtx_Destroy(js_);
  }
}

void StreamPublisher::keepWithinLimit() {
  uint64_t dropped = 0;
  while (buffer_.size() > options_.bufferLimit) {
    buffer_.pop_front();
    ++dropped;
  }
  if (dropped > 0) figures_.Dropped(dropped);
}

void StreamPublisher::Publish(Message message) {
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    wasEmpty = buffer_.empty();
    buffer_.push_back(std::move(message));
    keepWithinLimit();
  }
  // Only a publisher that found nothing waits: one wake-up per burst, not per update.
  if (wasEmpty) wake_.notify_one();
}

void StreamPublisher::requeue(std::deque<Message>& messages) {
  while (!messages.empty()) {
    buffer_.push_front(std::move(messages.back()));
    messages.pop_back();
  }
  keepWithinLimit();
}

bool StreamPublisher::holds(const std::string& subject) {
  if (forget_.exchange(false)) held_.clear();
  // One stream holds the prefix whole; of several, each holds its targets'.
  const std::string_view key = layout_.count > 1 ? layout_.TargetToken(subject) : std::string_view();
  if (held_.contains(key)) return true;
  if (layout_.Ensure(js_, options_.stream, layout_.SubjectsOf(subject))) return false;
  held_.emplace(key);
  return true;
}

void StreamPublisher::publishLoop() {
  std::deque<Message> batch;
  jsPubOptions publish;
  jsPubOptions_Init(&publish);
  publish.MaxWait = options_.ackWait.count();
  // A message's id is made here, as it first leaves, without an allocation.
  std::string id = options_.idPrefix;
  const size_t idPrefix = id.size();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (buffer_.empty() || !nats_.connected()) {
      // Bounded, so that a reconnection (which does not notify) is seen soon.
      wake_.wait_for(lock, std::chrono::milliseconds(50));
      continue;
    }
    for (size_t i = 0; i < kBatch && !buffer_.empty(); ++i) {
      batch.push_back(std::move(buffer_.front()));
      buffer_.pop_front();
    }
    inFlight_ += static_cast<int64_t>(batch.size());
    lock.unlock();
    // NATS_TIMEOUT: the library waited StallWait for room among the messages
    // in flight and found none; the next try may go at once.
    natsStatus refused = NATS_OK;
    std::chrono::milliseconds pause{20};
    while (!batch.empty()) {
      Message& message = batch.front();
      if (!holds(message.subject)) {
        refused = NATS_ERR;
        pause = kEnsureRetry;
        break;
      }
      natsMsg* msg = nullptr;
      natsStatus s = natsMsg_Create(&msg, message.subject.c_str(), nullptr, message.data.data(),
                                    static_cast<int>(message.data.size()));
      const bool numbered = message.id.empty();
      if (numbered) {
        id.resize(idPrefix);
        id += std::to_string(nextId_++);
      }
      if (s == NATS_OK) s = natsMsgHeader_Set(msg, "Nats-Msg-Id", numbered ? id.c_str() : message.id.c_str());
      if (s == NATS_OK) s = js_PublishMsgAsync(js_, &msg, &publish);
      if (s == NATS_OK) published_ = true;
      natsMsg_Destroy(msg);  // a no-op once the library owns it
      if (s != NATS_OK) {
        // It may have gone out: sent again, it keeps its id.
        if (numbered) message.id = id;
        refused = s;
        break;
      }
      batch.pop_front();
    }
    lock.lock();
    inFlight_ -= static_cast<int64_t>(batch.size());
    // Not taken (NATS gone, too many waiting for acknowledgement, no stream): in front again.
    requeue(batch);
    settled_.notify_all();
    if (refused != NATS_OK && refused != NATS_TIMEOUT) wake_.wait_for(lock, pause);
  }
}

void StreamPublisher::onAck(jsCtx*, natsMsg* msg, jsPubAck* ack, jsPubAckErr* error, void* self) {
  auto* publisher = static_cast<StreamPublisher*>(self);
  // An acknowledgement takes no lock: the updates arriving contend for it.
  if (ack != nullptr) {
    ++publisher->acknowledged_;
  } else if (error != nullptr && msg != nullptr) {
    // No stream took the subject (removed, or another collector's change of it lost ours): make it hold it again.
    if (error->Err == NATS_NO_RESPONDERS) publisher->forget_ = true;

    const char* id = nullptr;
    natsMsgHeader_Get(msg, "Nats-Msg-Id", &id);
    std::deque<Message> again;
    again.push_back(Message{.subject = natsMsg_GetSubject(msg),
                            .data = std::string(natsMsg_GetData(msg), static_cast<size_t>(natsMsg_GetDataLength(msg))),
                            .id = id != nullptr ? id : ""});
    {
      std::lock_guard lock(publisher->mutex_);
      publisher->requeue(again);
    }
    publisher->wake_.notify_one();
  }
  if (--publisher->inFlight_ == 0) {
    std::lock_guard lock(publisher->mutex_);
    publisher->settled_.notify_all();
  }
  natsMsg_Destroy(msg);
}

bool StreamPublisher::Drain(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return settled_.wait_until(lock, deadline, [&] { return buffer_.empty() && inFlight_ == 0; });
}

size_t StreamPublisher::buffered() const {
  std::lock_guard lock(mutex_);
  return buffer_.size();
}

}  // namespace telemetry
