#include "tests/hostile/rawTarget.h"

#include <grpcpp/generic/async_generic_service.h>

#include <mutex>

namespace hostile {

namespace {

// One call. The callback API runs its reactions on gRPC's threads, one at a
// time per call; `mutex_` guards the end states that OnCancel may race with.
class ScriptedReactor final : public grpc::ServerGenericBidiReactor {
 public:
  ScriptedReactor(const Script& script, bool scripted) : script_(script) {
    if (!scripted) {
      Finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "only " + script.method + " is served"));
      return;
    }
    StartRead(&request_);
  }

  void OnReadDone(bool ok) override {
    if (!waitingForRequest_) return writeNext();
    if (!ok) return finish(script_.status);
    if (script_.end == Script::End::kAfterHalfClose) return StartRead(&request_);  // read on to the half-close
    waitingForRequest_ = false;  // answer this one as the first
    next_ = 0;
    writeNext();
  }

  void OnWriteDone(bool ok) override {
    if (!ok) return finish(grpc::Status(grpc::StatusCode::CANCELLED, "write failed"));
    writeNext();
  }

  void OnCancel() override { finish(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled")); }

  void OnDone() override { delete this; }

 private:
  void writeNext() {
    const std::vector<std::string>& messages = script_.messages;
    const bool flooding = script_.end == Script::End::kFlood && !messages.empty();
    if (next_ < messages.size() || flooding) {
      const std::string& bytes = messages[std::min(next_++, messages.size() - 1)];
      // The script outlives the call, so gRPC may read the bytes in place.
      grpc::Slice slice(const_cast<char*>(bytes.data()), bytes.size(), grpc::Slice::STATIC_SLICE);
      response_ = grpc::ByteBuffer(&slice, 1);
      std::lock_guard lock(mutex_);
      if (!finished_) StartWrite(&response_);
      return;
    }
    if (script_.end == Script::End::kFinish) finish(script_.status);
    if (script_.end == Script::End::kAfterHalfClose || script_.end == Script::End::kEveryRequest) {
      waitingForRequest_ = true;
      StartRead(&request_);
    }
  }

  void finish(const grpc::Status& status) {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    Finish(status);
  }

  const Script& script_;
  grpc::ByteBuffer request_, response_;
  bool waitingForRequest_ = false;
  size_t next_ = 0;
  std::mutex mutex_;
  bool finished_ = false;
};

}  // namespace

class RawTarget::Service final : public grpc::CallbackGenericService {
 public:
  explicit Service(const Script& script) : script_(script) {}

  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    return new ScriptedReactor(script_, context->method() == "/gnmi.gNMI/" + script_.method);
  }

 private:
  const Script& script_;
};

RawTarget::RawTarget(Script script) : script_(std::move(script)), service_(std::make_unique<Service>(script_)) {
  // When its last object goes, gRPC shuts itself down and waits out its
  // pending timers, seconds at a time; staying initialized keeps a target
  // cheap to stop.
  static const bool initialized = (grpc_init(), true);
  (void)initialized;
  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port_);
  builder.RegisterCallbackGenericService(service_.get());
  server_ = builder.BuildAndStart();
}

RawTarget::~RawTarget() {
  if (server_) server_->Shutdown(std::chrono::system_clock::now());
}

std::string RawTarget::address() const { return server_ ? "127.0.0.1:" + std::to_string(port_) : ""; }

}  // namespace hostile
