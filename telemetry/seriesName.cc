/*
 * Derives a series' metric name, schema path and labels from a target and a data path. NameSeries
 * joins the bare element names and passes each list key to AddLabel, which settles clashes;
 * PrometheusName makes the results legal.
 */
#include "telemetry/seriesName.h"

#include "telemetry/update.h"

namespace telemetry {

std::string PrometheusName(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 1);
  // 5min becomes _5min, and an empty text a single underscore.
  if (text.empty() || (text.front() >= '0' && text.front() <= '9')) out += '_';
  for (char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    out += kept ? c : '_';
  }
  return out;
}

void AddLabel(prometheus::Labels& labels, std::string_view list, std::string_view name, std::string value) {
  std::string label = PrometheusName(name);
  // Prometheus keeps names that start with "__" for itself.
  if (label.starts_with("__")) label.insert(0, "key");
  // A second key called name, in list subinterface, becomes subinterface_name.
  if (labels.contains(label)) label = PrometheusName(std::string(list) + "_" + std::string(name));
  labels.insert_or_assign(std::move(label), std::move(value));
}

SeriesName NameSeries(std::string_view target, std::span<const gnmi::PathElem* const> path) {
  SeriesName out;
  // Placed first, so a list key called target gets its list's name in front.
  out.labels.emplace("target", std::string(target));
  for (const gnmi::PathElem* elem : path) {
    const std::string_view name = BareName(elem->name());
    if (!out.metric.empty()) out.metric += '_';
    out.metric += name;
    out.schemaPath += '/';
    out.schemaPath += name;
    for (const auto& [key, value] : elem->key()) AddLabel(out.labels, name, key, value);
  }
  // Only the metric is rewritten: for /state/in-octets it is state_in_octets, while schemaPath
  // keeps the dash.
  out.metric = PrometheusName(out.metric);
  return out;
}

}  // namespace telemetry
