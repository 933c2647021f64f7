#include "tools/gnmi-target/upkeep.h"

#include <malloc.h>

#include <algorithm>

namespace gnmitarget {

namespace {

// gRPC frees an answer only after sending it, which no hook reports, so each
// reason to trim is followed by a few trims a second apart.
constexpr int kTrimsPerReason = 5;
constexpr auto kTrimPeriod = std::chrono::seconds(1);

}  // namespace

Upkeep::Upkeep(std::vector<Device*> devices, std::chrono::milliseconds counterInterval)
    : devices_(std::move(devices)), counterInterval_(counterInterval), thread_([this] { run(); }) {}

Upkeep::~Upkeep() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void Upkeep::run() {
  using Clock = std::chrono::steady_clock;
  bool ticking = counterInterval_.count() > 0;
  Clock::time_point nextTrim = Clock::now() + kTrimPeriod, nextTick = Clock::now() + counterInterval_;
  int pendingTrims = 0;
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait_until(lock, ticking ? std::min(nextTrim, nextTick) : nextTrim, [this] { return stopping_; });
    if (stopping_) return;
    lock.unlock();
    Clock::time_point now = Clock::now();
    if (ticking && now >= nextTick) {
      for (Device* device : devices_) device->Touch();
      nextTick += counterInterval_;
      if (nextTick < now) nextTick = now + counterInterval_;
    }
    if (now >= nextTrim) {
      // Every device's flag is taken, so one round clears them all.
      bool due = false;
      for (Device* device : devices_) due = device->service().TakeTrimDue() || due;
      if (due) pendingTrims = kTrimsPerReason;
      if (pendingTrims > 0) {
        --pendingTrims;
        malloc_trim(0);
      }
      nextTrim = now + kTrimPeriod;
    }
    lock.lock();
  }
}

}  // namespace gnmitarget
