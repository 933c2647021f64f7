#pragma once

#include <prometheus/counter.h>
#include <prometheus/family.h>
#include <prometheus/gauge.h>
#include <prometheus/registry.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/yang/enumeration.h"
#include "platform/yang/schemaNode.h"
#include "telemetry/sink.h"

namespace telemetry {

// Keeps the numeric leaves of every stream as series of a Prometheus
// registry: integers, decimal64, floats and booleans (0/1) by their value,
// enumerations by the number the catalogue gives the name (its registry,
// where 0 is unset) with the name in the label "value".
// A leaf whose schema type is a counter is a counter, every other one a
// gauge. A deleted path removes the series at and below it; a stream that
// ended removes every series of its target, so none lingers as a live value.
class PrometheusSink final : public Sink {
 public:
  // schemaRoot and enumTypes (null: every numeric leaf a gauge, no
  // enumerations) must outlive the sink, as must registry.
  PrometheusSink(prometheus::Registry& registry, const yang::SchemaNode* schemaRoot,
                 const yang::EnumTypes* enumTypes);
  ~PrometheusSink() override;

  void Receive(const Update& update) override;
  void StreamEnded(std::string_view target) override;

  // Series held now, over every target.
  size_t seriesCount() const;

 private:
  // What every series of one schema path shares.
  struct Metric {
    prometheus::Family<prometheus::Gauge>* gauges = nullptr;
    prometheus::Family<prometheus::Counter>* counters = nullptr;  // set for counter leaves instead
    const std::vector<yang::EnumType>* enumTypes = nullptr;       // set for enumeration leaves
  };
  struct Series {
    Metric* metric;
    prometheus::Labels labels;
    prometheus::Gauge* gauge = nullptr;
    prometheus::Counter* counter = nullptr;
    double last = 0;
  };
  using TargetSeries = std::map<std::string, Series, std::less<>>;  // by PathKey

  Metric* metricOf(const std::string& name, const std::string& schemaPath,
                   std::span<const gnmi::PathElem* const> path);
  void set(TargetSeries& series, const std::string& key, const Update& update);
  void remove(Series& series);

  prometheus::Registry& registry_;
  const yang::SchemaNode* schemaRoot_;
  const yang::EnumTypes* enumTypes_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Metric>> metrics_;  // by schema path
  std::unordered_map<std::string, TargetSeries> targets_;
};

}  // namespace telemetry
