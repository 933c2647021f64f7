/*
 * Keeps running counts of the collector's work and turns them into Prometheus metric families when
 * scraped. Plain totals are atomics read one by one, so a scrape is not a single consistent
 * snapshot of them. The update rate is kept apart, in two one-second buckets under rateMutex_:
 * CountUpdates moves the buckets on, and updatesPerSecond works out from their age which one is
 * the last whole second.
 */
#include "telemetry/collectorFigures.h"

#include <prometheus/metric_family.h>

#include <string>

namespace telemetry {

namespace {

int64_t secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
}

prometheus::MetricFamily family(std::string name, std::string help, prometheus::MetricType type, double value,
                                std::vector<prometheus::ClientMetric::Label> labels = {}) {
  prometheus::ClientMetric metric;
  metric.label = std::move(labels);
  if (type == prometheus::MetricType::Counter) {
    metric.counter.value = value;
  } else {
    metric.gauge.value = value;
  }
  return {.name = std::move(name), .help = std::move(help), .type = type, .metric = {std::move(metric)}};
}

}  // namespace

CollectorFigures::CollectorFigures() : start_(std::chrono::steady_clock::now()) {}

// Seconds are numbered from start_. With 5 updates in second 7 and 3 in second 8, the first call
// in second 8 moves the 5 to lastSecond_ and counts the 3 afresh. If the next call comes in second
// 10, second 9 was silent, so lastSecond_ becomes 0.
void CollectorFigures::CountUpdates(uint64_t n) {
  updates_ += n;
  const int64_t now = secondsSince(start_);
  std::lock_guard lock(rateMutex_);
  if (now != second_) {
    lastSecond_ = now == second_ + 1 ? thisSecond_ : 0;
    thisSecond_ = 0;
    second_ = now;
  }
  thisSecond_ += n;
}

double CollectorFigures::updatesPerSecond() const {
  const int64_t now = secondsSince(start_);
  std::lock_guard lock(rateMutex_);
  // Reading never moves the buckets, so they may be stale. If second_ is 8, a read in second 9
  // finds the finished count still in thisSecond_, and from second 10 on the rate is 0.
  if (now == second_) return static_cast<double>(lastSecond_);
  return now == second_ + 1 ? static_cast<double>(thisSecond_) : 0;
}

std::vector<prometheus::MetricFamily> CollectorFigures::Collect() const {
  using prometheus::MetricType;
  std::vector<prometheus::MetricFamily> out;
  out.push_back(family("gnmi_collector_streams_open", "subscription streams open now", MetricType::Gauge,
                       static_cast<double>(streamsOpen_)));
  out.push_back(family("gnmi_collector_updates_total", "updates received from devices", MetricType::Counter,
                       static_cast<double>(updates_)));
  out.push_back(family("gnmi_collector_updates_per_second", "updates received in the last whole second",
                       MetricType::Gauge, updatesPerSecond()));
  prometheus::MetricFamily reconnects = family("gnmi_collector_reconnects_total", "connections made again",
                                               MetricType::Counter, static_cast<double>(streamReconnects_),
                                               {{"peer", "device"}});
  // Both peers belong to one family, told apart by label; the nameless family here is built only
  // to take its metric.
  reconnects.metric.push_back(
      family("", "", MetricType::Counter, static_cast<double>(natsReconnects_), {{"peer", "nats"}}).metric[0]);
  out.push_back(std::move(reconnects));
  out.push_back(family("gnmi_collector_updates_dropped_total", "updates dropped because an output could not keep them",
                       MetricType::Counter, static_cast<double>(dropped_)));
  out.push_back(family("gnmi_collector_targets_held", "targets this collector holds a lease for", MetricType::Gauge,
                       static_cast<double>(targetsHeld_)));
  out.push_back(family("gnmi_collector_leases_renewed_total", "leases renewed", MetricType::Counter,
                       static_cast<double>(leasesRenewed_)));
  out.push_back(family("gnmi_collector_leases_lost_total", "leases lost before they were released",
                       MetricType::Counter, static_cast<double>(leasesLost_)));
  return out;
}

}  // namespace telemetry
