#pragma once

#include <prometheus/collectable.h>
#include <prometheus/labels.h>
#include <prometheus/metric_type.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/yang/enumeration.h"
#include "platform/yang/schemaNode.h"
#include "telemetry/sink.h"

namespace telemetry {

// Keeps the numeric leaves of every stream as Prometheus series, served by
// Collect: integers, decimal64, floats and booleans (0/1) by their value,
// enumerations by the number the catalogue gives the name (its registry,
// where 0 is unset) with the name in the label "value". A leaf whose schema
// type is a counter is a counter (the device's value as it is: Prometheus
// takes a smaller one for a reset), every other one a gauge. A deleted path
// removes the series at and below it; a stream that ended removes every
// series of its target, so none lingers as a live value. The series are
// held here rather than in prometheus-cpp's families, whose removal walks
// every series of the family: a target's end would cost its series squared.
class PrometheusSink final : public Sink, public prometheus::Collectable {
 public:
  // schemaRoot and enumTypes (null: every numeric leaf a gauge, no
  // enumerations) must outlive the sink.
  PrometheusSink(const yang::SchemaNode* schemaRoot, const yang::EnumTypes* enumTypes);

  void Receive(const Update& update) override;
  void StreamEnded(std::string_view target) override;
  std::vector<prometheus::MetricFamily> Collect() const override;

  // Series held now, over every target.
  size_t seriesCount() const;

 private:
  struct Series;
  // What every series of one schema path shares.
  struct Metric {
    std::string name, help;
    bool kept = false;  // a number this output keeps
    prometheus::MetricType type = prometheus::MetricType::Gauge;
    const std::vector<yang::EnumType>* enumTypes = nullptr;  // set for enumeration leaves
    std::unordered_set<const Series*> live;
  };
  struct Series {
    Metric* metric;
    prometheus::Labels labels;
    double value = 0;
  };
  using TargetSeries = std::map<std::string, Series, std::less<>>;  // by PathKey

  Metric& metricOf(const std::string& name, const std::string& schemaPath,
                   std::span<const gnmi::PathElem* const> path);
  void set(TargetSeries& series, const std::string& key, const Update& update);

  const yang::SchemaNode* schemaRoot_;
  const yang::EnumTypes* enumTypes_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::unique_ptr<Metric>> metrics_;  // by schema path
  std::unordered_map<std::string, TargetSeries> targets_;
  size_t seriesCount_ = 0;
};

}  // namespace telemetry
