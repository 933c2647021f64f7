#include "platform/base/context.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

// The cancellation state of one WithCancel context. A child registers with its
// parent so that cancelling the parent cancels it, and unregisters when it dies.
struct ContextCancelState {
  std::mutex mutex;
  bool cancelled = false;
  uint64_t nextId = 1;
  std::map<uint64_t, std::function<void()>> callbacks;
  uint64_t running = 0;  // the callback cancel() is running, 0 for none
  std::thread::id runner;
  std::condition_variable finished;
  std::shared_ptr<ContextCancelState> parent;
  uint64_t parentRegistration = 0;

  ~ContextCancelState() {
    if (parent) parent->unregister(parentRegistration);
  }

  // Callbacks run one at a time outside the lock, since they may cancel or
  // drop other contexts; the one running is known, so that unregistering it
  // from another thread waits until it has returned (its owner may be about
  // to free what it touches).
  void cancel() {
    std::unique_lock lock(mutex);
    if (cancelled) return;
    cancelled = true;
    runner = std::this_thread::get_id();
    while (!callbacks.empty()) {
      auto node = callbacks.extract(callbacks.begin());
      running = node.key();
      lock.unlock();
      node.mapped()();
      node.mapped() = nullptr;  // its captures are released outside the lock too
      lock.lock();
      running = 0;
      finished.notify_all();
    }
  }

  bool isCancelled() {
    std::lock_guard lock(mutex);
    return cancelled;
  }

  // Returns 0 when already cancelled: the caller runs fn itself.
  uint64_t add(std::function<void()> fn) {
    std::lock_guard lock(mutex);
    if (cancelled) return 0;
    uint64_t id = nextId++;
    callbacks.emplace(id, std::move(fn));
    return id;
  }

  void unregister(uint64_t id) {
    std::unique_lock lock(mutex);
    callbacks.erase(id);
    // A callback that drops its own registration must not wait for itself.
    if (std::this_thread::get_id() != runner) finished.wait(lock, [&] { return running != id; });
  }
};

struct Context::State {
  std::shared_ptr<const std::map<std::string, std::any, std::less<>>> values;
  std::shared_ptr<const Metadata> metadata;
  std::optional<Clock::time_point> deadline;
  std::shared_ptr<ContextCancelState> cancel;
};

namespace {
const Metadata kNoMetadata;
}

CancelRegistration::CancelRegistration(CancelRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancelRegistration& CancelRegistration::operator=(CancelRegistration&& other) noexcept {
  if (this != &other) {
    if (auto state = state_.lock(); state && id_ != 0) state->unregister(id_);
    state_ = std::move(other.state_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

CancelRegistration::~CancelRegistration() {
  if (auto state = state_.lock(); state && id_ != 0) state->unregister(id_);
}

Context Context::Background() {
  static const auto* background = new std::shared_ptr<const State>(std::make_shared<const State>());
  return Context(*background);
}

Context Context::WithValue(std::string key, std::any value) const {
  auto values = state_->values ? std::make_shared<std::map<std::string, std::any, std::less<>>>(*state_->values)
                               : std::make_shared<std::map<std::string, std::any, std::less<>>>();
  (*values)[std::move(key)] = std::move(value);
  auto state = std::make_shared<State>(*state_);
  state->values = std::move(values);
  return Context(std::move(state));
}

const std::any* Context::Value(std::string_view key) const {
  if (!state_->values) return nullptr;
  auto it = state_->values->find(key);
  return it == state_->values->end() ? nullptr : &it->second;
}

Context Context::WithOutgoingMetadata(Metadata metadata) const {
  auto state = std::make_shared<State>(*state_);
  state->metadata = std::make_shared<const Metadata>(std::move(metadata));
  return Context(std::move(state));
}

const Metadata& Context::OutgoingMetadata() const {
  return state_->metadata ? *state_->metadata : kNoMetadata;
}

Context Context::WithDeadline(Clock::time_point deadline) const {
  auto state = std::make_shared<State>(*state_);
  if (!state->deadline || deadline < *state->deadline) state->deadline = deadline;
  return Context(std::move(state));
}

std::optional<Context::Clock::time_point> Context::Deadline() const { return state_->deadline; }

std::pair<Context, Context::CancelFunc> Context::WithCancel() const {
  auto cancel = std::make_shared<ContextCancelState>();
  if (state_->cancel) {
    std::weak_ptr<ContextCancelState> child = cancel;
    uint64_t id = state_->cancel->add([child] {
      if (auto live = child.lock()) live->cancel();
    });
    if (id == 0) {
      cancel->cancelled = true;
    } else {
      cancel->parent = state_->cancel;
      cancel->parentRegistration = id;
    }
  }
  auto state = std::make_shared<State>(*state_);
  state->cancel = cancel;
  return {Context(std::move(state)), [cancel] { cancel->cancel(); }};
}

Error Context::Err() const {
  static const Error cancelled = CancelledError("context canceled");
  static const Error expired = DeadlineExceededError("context deadline exceeded");
  if (state_->cancel && state_->cancel->isCancelled()) return cancelled;
  if (state_->deadline && Clock::now() >= *state_->deadline) return expired;
  return {};
}

CancelRegistration Context::OnCancel(std::function<void()> fn) const {
  CancelRegistration registration;
  if (!state_->cancel) return registration;
  uint64_t id = state_->cancel->add(fn);
  if (id == 0) {
    fn();
    return registration;
  }
  registration.state_ = state_->cancel;
  registration.id_ = id;
  return registration;
}

}  // namespace base
