#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/context.h"
#include "platform/base/result.h"
#include "telemetry/collectorFigures.h"
#include "telemetry/leaseBucket.h"
#include "telemetry/natsConnection.h"

namespace telemetry {

// One of several collectors that share a fleet. Each target is collected by
// the collector holding its lease, an entry "target.NAME" of a key-value
// bucket that only one can create and that lives for the bucket's TTL after
// its holder's last renewal; every collector also keeps "collector.ID"
// alive, so each knows how many share the fleet and takes its fair share
// (the targets divided among the collectors, rounded up), letting go of what
// is beyond it. Renewal goes by revision: a lease another has taken meanwhile
// is lost, and its stream stops. A collector that cannot reach NATS stops
// each stream once its lease is older than three quarters of the TTL, before
// another can take it. A collector that dies simply stops renewing: its
// targets move within two TTLs (one for the lease to expire, the rest for
// the next turn of the others). It keeps no state of its own.
class Collector {
 public:
  struct Target {
    std::string name;
    // Each collects one subscription of the target until ctx is cancelled or
    // its stream ends, on a thread of its own; called again (after
    // retryWait) while the lease is held.
    std::vector<std::function<void(const base::Context& ctx)>> streams;
  };
  struct Options {
    std::string bucket = "gnmi-leases";
    std::chrono::milliseconds ttl{10000};  // for a bucket made here
    int replicas = 1;                      // for a bucket made here
    std::chrono::milliseconds retryWait{1000};
  };

  static base::Result<std::unique_ptr<Collector>> Start(NatsConnection& nats, Options options,
                                                        std::vector<Target> targets, CollectorFigures& figures);
  ~Collector();

  // Ends every stream and the lease keeping; with release, deletes the
  // leases (and the collector's own entry) so that others take the targets
  // at once, else they expire. Idempotent.
  void Stop(bool release);

  // Reaches NATS, and no lease is past its renewal.
  bool healthy() const;

 private:
  struct Lease {
    uint64_t revision = 0;
    std::chrono::steady_clock::time_point renewed;  // when the last good write was sent
    bool collecting = false;
    std::shared_ptr<std::atomic<bool>> stopped;
    base::Context::CancelFunc cancel;
    std::vector<std::thread> streams;
  };

  Collector(NatsConnection& nats, Options options, std::vector<Target> targets, CollectorFigures& figures)
      : nats_(nats), options_(std::move(options)), targets_(std::move(targets)), figures_(figures) {}
  void loop();
  void turn();
  void startStream(size_t target, Lease& lease);
  void stopStream(Lease& lease);
  void drop(size_t target, bool release);
  std::chrono::milliseconds ttl() const { return bucket_->ttl(); }

  NatsConnection& nats_;
  Options options_;
  std::vector<Target> targets_;
  CollectorFigures& figures_;
  std::unique_ptr<LeaseBucket> bucket_;
  std::string id_, memberKey_;
  uint64_t memberRevision_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::map<size_t, Lease> leases_;  // by position in targets_
  std::atomic<bool> healthy_{false};
  std::thread thread_;
};

}  // namespace telemetry
