#include "telemetry/jetStreamSink.h"

#include <nats/nats.h>

#include <cctype>
#include <vector>

#include "platform/base/uuid.h"
#include "telemetry/subject.h"

namespace telemetry {

namespace {

// Messages handed to NATS per turn of the publishing thread.
constexpr size_t kBatch = 1024;

std::string streamName(const std::string& prefix) {
  std::string name;
  for (char c : prefix) name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The stream's own answer when it does not exist yet.
bool streamAbsent(natsStatus status, jsErrCode code) { return status == NATS_NOT_FOUND || code == JSStreamNotFoundErr; }

}  // namespace

JetStreamSink::JetStreamSink(NatsConnection& nats, Options options, Encoder encoder, CollectorFigures& figures)
    : nats_(nats), options_(std::move(options)), encoder_(std::move(encoder)), figures_(figures) {}

base::Result<std::unique_ptr<JetStreamSink>> JetStreamSink::Start(NatsConnection& nats, Options options,
                                                                  Encoder encoder, CollectorFigures& figures) {
  if (!ValidSubjectPrefix(options.subjectPrefix)) {
    return base::InvalidArgumentError("--subject: \"" + options.subjectPrefix +
                                      "\" is not a NATS subject (tokens joined by dots, no blanks, '*' or '>')");
  }
  if (options.stream.empty()) options.stream = streamName(options.subjectPrefix);
  auto id = base::Uuid::NewRandom();
  if (!id.ok()) return id.error();
  std::unique_ptr<JetStreamSink> sink(new JetStreamSink(nats, std::move(options), std::move(encoder), figures));
  sink->idPrefix_ = id->String() + "-";

  jsOptions jsOpts;
  jsOptions_Init(&jsOpts);
  jsOpts.PublishAsync.MaxPending = sink->options_.maxInFlight;
  jsOpts.PublishAsync.AckHandler = &JetStreamSink::onAck;
  jsOpts.PublishAsync.AckHandlerClosure = sink.get();
  jsOpts.PublishAsync.StallWait = 50;
  natsStatus s = natsConnection_JetStream(&sink->js_, nats.get(), &jsOpts);
  if (s != NATS_OK) return base::UnavailableError("nats: JetStream: " + NatsErrorText(s));

  jsStreamInfo* info = nullptr;
  jsErrCode code = static_cast<jsErrCode>(0);
  s = js_GetStreamInfo(&info, sink->js_, sink->options_.stream.c_str(), nullptr, &code);
  if (s != NATS_OK && streamAbsent(s, code)) {
    const std::string subjects = sink->options_.subjectPrefix + ".>";
    const char* subjectList[] = {subjects.c_str()};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = sink->options_.stream.c_str();
    config.Subjects = subjectList;
    config.SubjectsLen = 1;
    config.Storage = js_FileStorage;
    config.Replicas = sink->options_.replicas;
    s = js_AddStream(&info, sink->js_, &config, nullptr, &code);
  }
  if (s != NATS_OK) {
    return base::UnavailableError("nats: stream " + sink->options_.stream + ": " + NatsErrorText(s));
  }
  jsStreamInfo_Destroy(info);
  sink->publisher_ = std::thread([raw = sink.get()] { raw->publishLoop(); });
  return sink;
}

JetStreamSink::~JetStreamSink() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (publisher_.joinable()) publisher_.join();
  if (js_ != nullptr) {
    // Acknowledgements still due must not reach a sink that is gone.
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

void JetStreamSink::keepWithinLimit() {
  uint64_t dropped = 0;
  while (buffer_.size() > options_.bufferLimit) {
    buffer_.pop_front();
    ++dropped;
  }
  if (dropped > 0) figures_.Dropped(dropped);
}

void JetStreamSink::Receive(const Update& update) {
  Message message{.subject = Subject(options_.subjectPrefix, update.target, update.path),
                  .data = encoder_(update),
                  .id = idPrefix_ + std::to_string(nextId_++)};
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

void JetStreamSink::requeue(std::deque<Message>& messages) {
  while (!messages.empty()) {
    buffer_.push_front(std::move(messages.back()));
    messages.pop_back();
  }
  keepWithinLimit();
}

void JetStreamSink::publishLoop() {
  std::deque<Message> batch;
  jsPubOptions publish;
  jsPubOptions_Init(&publish);
  publish.MaxWait = options_.ackWait.count();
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
    while (!batch.empty()) {
      Message& message = batch.front();
      natsMsg* msg = nullptr;
      natsStatus s = natsMsg_Create(&msg, message.subject.c_str(), nullptr, message.data.data(),
                                    static_cast<int>(message.data.size()));
      if (s == NATS_OK) s = natsMsgHeader_Set(msg, "Nats-Msg-Id", message.id.c_str());
      if (s == NATS_OK) s = js_PublishMsgAsync(js_, &msg, &publish);
      if (s == NATS_OK) published_ = true;
      natsMsg_Destroy(msg);  // a no-op once the library owns it
      if (s != NATS_OK) {
        refused = s;
        break;
      }
      batch.pop_front();
    }
    lock.lock();
    inFlight_ -= static_cast<int64_t>(batch.size());
    // Not taken (NATS gone, or too many waiting for acknowledgement): in front again.
    requeue(batch);
    settled_.notify_all();
    if (refused != NATS_OK && refused != NATS_TIMEOUT) wake_.wait_for(lock, std::chrono::milliseconds(20));
  }
}

void JetStreamSink::onAck(jsCtx*, natsMsg* msg, jsPubAck* ack, jsPubAckErr* error, void* self) {
  auto* sink = static_cast<JetStreamSink*>(self);
  // An acknowledgement takes no lock: the updates arriving contend for it.
  if (ack != nullptr) {
    ++sink->acknowledged_;
  } else if (error != nullptr && msg != nullptr) {
    const char* id = nullptr;
    natsMsgHeader_Get(msg, "Nats-Msg-Id", &id);
    std::deque<Message> again;
    again.push_back(Message{.subject = natsMsg_GetSubject(msg),
                            .data = std::string(natsMsg_GetData(msg), static_cast<size_t>(natsMsg_GetDataLength(msg))),
                            .id = id != nullptr ? id : ""});
    {
      std::lock_guard lock(sink->mutex_);
      sink->requeue(again);
    }
    sink->wake_.notify_one();
  }
  if (--sink->inFlight_ == 0) {
    std::lock_guard lock(sink->mutex_);
    sink->settled_.notify_all();
  }
  natsMsg_Destroy(msg);
}

bool JetStreamSink::Drain(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return settled_.wait_for(lock, limit, [&] { return buffer_.empty() && inFlight_ == 0; });
}

size_t JetStreamSink::buffered() const {
  std::lock_guard lock(mutex_);
  return buffer_.size();
}

}  // namespace telemetry
