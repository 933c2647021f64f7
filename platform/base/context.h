#pragma once

#include <any>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/base/error.h"

namespace base {

// Outgoing call metadata: header name to values, names in lower case.
using Metadata = std::multimap<std::string, std::string>;

class Context;
struct ContextCancelState;

// Keeps a cancellation callback registered; unregisters it when destroyed.
class CancelRegistration {
 public:
  CancelRegistration() = default;
  CancelRegistration(CancelRegistration&&) noexcept;
  CancelRegistration& operator=(CancelRegistration&&) noexcept;
  CancelRegistration(const CancelRegistration&) = delete;
  CancelRegistration& operator=(const CancelRegistration&) = delete;
  ~CancelRegistration();

 private:
  friend class Context;
  std::weak_ptr<ContextCancelState> state_;
  uint64_t id_ = 0;
};

// A Context is the immutable context of one or more calls: key/value entries,
// outgoing metadata, a deadline and cancellation. Copies are cheap and share
// everything; every With... returns a new Context and leaves this one as it was.
// Any thread may use a Context.
class Context {
 public:
  using Clock = std::chrono::system_clock;
  using CancelFunc = std::function<void()>;

  // The empty context: no entries, no metadata, no deadline, never cancelled.
  static Context Background();

  // Entries. A later entry under the same key hides the earlier one.
  Context WithValue(std::string key, std::any value) const;
  // The entry under key, or nullptr.
  const std::any* Value(std::string_view key) const;
  // The entry under key when it holds a std::shared_ptr<T>; nullptr when the key
  // is absent or holds another type.
  template <typename T>
  std::shared_ptr<T> ValueAs(std::string_view key) const {
    const std::any* value = Value(key);
    if (value == nullptr) return nullptr;
    if (const auto* typed = std::any_cast<std::shared_ptr<T>>(value)) return *typed;
    return nullptr;
  }

  // Outgoing metadata: the new set replaces whatever this context carried.
  Context WithOutgoingMetadata(Metadata metadata) const;
  // The outgoing metadata; empty when none was set.
  const Metadata& OutgoingMetadata() const;

  // Deadlines: the earlier of this context's deadline and the new one applies.
  Context WithDeadline(Clock::time_point deadline) const;
  Context WithTimeout(Clock::duration timeout) const { return WithDeadline(Clock::now() + timeout); }
  std::optional<Clock::time_point> Deadline() const;

  // A child context that is cancelled by the returned function or when this
  // context is cancelled. The function may be called any number of times.
  std::pair<Context, CancelFunc> WithCancel() const;

  // "context canceled" (kCancelled) after cancellation, "context deadline
  // exceeded" (kDeadlineExceeded) once the deadline has passed, else empty.
  Error Err() const;
  bool Done() const { return static_cast<bool>(Err()); }

  // Runs fn once when the context is cancelled, on the cancelling thread, or at
  // once on this thread when it already is. Nothing runs for a context that
  // cannot be cancelled. Keep the registration while fn may still run.
  [[nodiscard]] CancelRegistration OnCancel(std::function<void()> fn) const;

 private:
  struct State;
  explicit Context(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;
};

}  // namespace base
