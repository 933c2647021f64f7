#pragma once

#include <prometheus/collectable.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

namespace telemetry {

// The collector's own figures, counted by whoever does the work and served
// beside the series as gnmi_collector_*: streams open, updates taken and
// their rate over the last whole second, stream and NATS reconnections,
// updates dropped, and for `gnmi collect` targets held and leases renewed
// and lost. Every member may be called from any thread.
class CollectorFigures final : public prometheus::Collectable {
 public:
  CollectorFigures();

  void StreamOpened() { ++streamsOpen_; }
  void StreamClosed() { --streamsOpen_; }
  void CountUpdates(uint64_t n);
  void StreamReconnected() { ++streamReconnects_; }
  void NatsReconnected() { ++natsReconnects_; }
  void Dropped(uint64_t n) { dropped_ += n; }
  void TargetHeld() { ++targetsHeld_; }
  void TargetReleased() { --targetsHeld_; }
  void LeaseRenewed() { ++leasesRenewed_; }
  void LeaseLost() { ++leasesLost_; }

  uint64_t dropped() const { return dropped_; }
  uint64_t natsReconnects() const { return natsReconnects_; }
  int64_t targetsHeld() const { return targetsHeld_; }
  // Updates counted in the last whole second.
  double updatesPerSecond() const;

  std::vector<prometheus::MetricFamily> Collect() const override;

 private:
  std::atomic<int64_t> streamsOpen_{0}, targetsHeld_{0};
  std::atomic<uint64_t> updates_{0}, streamReconnects_{0}, natsReconnects_{0}, dropped_{0}, leasesRenewed_{0},
      leasesLost_{0};
  // Updates per second of the clock: the current second and the one before.
  mutable std::mutex rateMutex_;
  int64_t second_ = 0;
  uint64_t thisSecond_ = 0, lastSecond_ = 0;
  const std::chrono::steady_clock::time_point start_;
};

}  // namespace telemetry
