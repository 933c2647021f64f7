#pragma once

#include <prometheus/labels.h>

#include <span>
#include <string>
#include <string_view>

#include "platform/gnmi/gnmi.pb.h"

namespace telemetry {

// How a leaf's series is named in Prometheus.
struct SeriesName {
  std::string metric;      // the schema path without keys: "interfaces_interface_state_counters_in_octets"
  std::string schemaPath;  // "/interfaces/interface/state/counters/in-octets"
  prometheus::Labels labels;  // "target", then every list key by its name
};

// The name of path's series from target. Characters a Prometheus name cannot
// hold become "_". A key whose label name is taken already (two lists keyed
// by "name", or a key called "target") is named LIST_KEY instead.
SeriesName NameSeries(std::string_view target, std::span<const gnmi::PathElem* const> path);

// text with every character outside [A-Za-z0-9_] replaced by "_", and a
// leading digit (or nothing at all) preceded by "_".
std::string PrometheusName(std::string_view text);

// Adds name=value to labels, or LIST_name=value when name is taken.
void AddLabel(prometheus::Labels& labels, std::string_view list, std::string_view name, std::string value);

}  // namespace telemetry
