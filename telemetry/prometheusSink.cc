/*
 * Turns a stream of leaf updates into Prometheus series and hands them out on Collect. Receive
 * routes a value to set and a delete to a range erase in the target's ordered map. metricOf
 * decides once per schema path whether and how a leaf is kept, and caches that. Each Metric points
 * at its live series in the target maps, so a series must leave live before it leaves its map. One
 * mutex guards all of this state.
 */
#include "telemetry/prometheusSink.h"

#include <prometheus/metric_family.h>

#include <optional>

#include "telemetry/leafSchema.h"
#include "telemetry/leafValue.h"
#include "telemetry/seriesName.h"

namespace telemetry {

namespace {

// How the schema says a leaf's value is read.
enum class Reading { kNumber, kEnumeration, kNone };

Reading readingOf(const yang::SchemaNode* leaf) {
  // Without a schema node the value itself decides: set drops it if NumericValue finds no number.
  if (leaf == nullptr || leaf->Type == nullptr) return Reading::kNumber;  // not in the model: as it comes
  switch (leaf->Type->Kind) {
    case yang::TypeKind::kEnumeration:
    case yang::TypeKind::kIdentityref:
      return Reading::kEnumeration;
    case yang::TypeKind::kString:
    case yang::TypeKind::kBinary:
    case yang::TypeKind::kBits:
    case yang::TypeKind::kEmpty:
    case yang::TypeKind::kInstanceIdentifier:
      return Reading::kNone;
    default:
      return Reading::kNumber;
  }
}

// The numeric value of an enumeration's name, from the registries of the
// types the leaf may take.
std::optional<double> enumValue(const std::vector<yang::EnumType>& types, const std::string& name) {
  for (const yang::EnumType& type : types) {
    // Types without a registry, or missing from it, are passed over; the first type that has the
    // name supplies the number.
    if (type.Registry == nullptr) continue;
    auto rows = type.Registry->find(type.Name);
    if (rows == type.Registry->end()) continue;
    for (const auto& [value, row] : rows->second) {
      if (row.Name == name) return static_cast<double>(value);
    }
  }
  return std::nullopt;
}

// Removal of a subtree: key is the deleted path itself or lies below it (a
// child element, or a member of a list deleted as a whole).
bool within(std::string_view key, std::string_view deleted) {
  if (!key.starts_with(deleted)) return false;
  // With /a/b deleted, /a/b/c and /a/b[k=1] go but /a/bc stays. An empty deleted path covers every
  // key.
  return key.size() == deleted.size() || key[deleted.size()] == '/' || key[deleted.size()] == '[' ||
         deleted.empty();
}

}  // namespace

PrometheusSink::PrometheusSink(const yang::SchemaNode* schemaRoot, const yang::EnumTypes* enumTypes)
    : schemaRoot_(schemaRoot), enumTypes_(enumTypes) {}

PrometheusSink::Metric& PrometheusSink::metricOf(const std::string& name, const std::string& schemaPath,
                                                 std::span<const gnmi::PathElem* const> path) {
  // Called with mutex_ held. Metrics live on the heap and are not erased, so the reference, and
  // the pointers series keep, survive later insertions.
  auto found = metrics_.find(schemaPath);
  if (found != metrics_.end()) return *found->second;
  const yang::SchemaNode* leaf = schemaRoot_ != nullptr ? FindSchemaNode(*schemaRoot_, path) : nullptr;
  auto metric = std::make_unique<Metric>();
  metric->name = name;
  metric->help = "gNMI leaf " + schemaPath;
  const Reading reading = readingOf(leaf);
  // An enumeration without a table of types leaves enumTypes null and is therefore not kept.
  if (reading == Reading::kEnumeration && enumTypes_ != nullptr) {
    auto types = enumTypes_->find(schemaPath);
    if (types != enumTypes_->end()) metric->enumTypes = &types->second;
  }
  // Recorded also when not kept, so that the schema is looked up once per leaf.
  metric->kept = reading == Reading::kNumber || (reading == Reading::kEnumeration && metric->enumTypes != nullptr);
  if (leaf != nullptr && IsCounter(*leaf)) metric->type = prometheus::MetricType::Counter;
  return *metrics_.emplace(schemaPath, std::move(metric)).first->second;
}

// Called with mutex_ held. A known key skips the naming and the schema lookup; only a new one goes
// through NameSeries and metricOf.
void PrometheusSink::set(TargetSeries& targetSeries, const std::string& key, const Update& update) {
  if (!update.update->has_val()) return;
  const gnmi::TypedValue& val = update.update->val();
  auto existing = targetSeries.find(key);
  Series* series = existing != targetSeries.end() ? &existing->second : nullptr;
  if (series == nullptr) {
    SeriesName name = NameSeries(update.target, update.path);
    Metric& metric = metricOf(name.metric, name.schemaPath, update.path);
    if (!metric.kept) return;
    // Map nodes do not move, so live may hold the address of this series while others come and go.
    series = &targetSeries.emplace(key, Series{.metric = &metric, .labels = std::move(name.labels)}).first->second;
  }
  Metric& metric = *series->metric;
  std::optional<double> value;
  if (metric.enumTypes != nullptr) {
    std::optional<std::string> text = TextValue(val);
    if (text) value = enumValue(*metric.enumTypes, *text);
    // Another name is another series: the one of the old name goes, as the label changes.
    if (value) series->labels.insert_or_assign("value", std::move(*text));
  } else {
    value = NumericValue(val);
  }
  // An unreadable value leaves the previous one standing. A series that has had no readable value
  // yet is not in live, so Collect does not show it.
  if (!value) return;
  series->value = *value;
  // Only the first value counts the series; later ones find it in the set already.
  if (metric.live.insert(series).second) ++seriesCount_;
}

void PrometheusSink::Receive(const Update& update) {
  // Built before locking to keep the locked section short.
  const std::string key = PathKey(update.path);
  std::lock_guard lock(mutex_);
  TargetSeries& series = targets_[std::string(update.target)];
  if (!update.isDelete()) {
    set(series, key, update);
    return;
  }
  const std::string_view deleted = key;
  // Keys with the deleted prefix are adjacent in the map, but siblings mix in: /a/b-c sorts
  // between /a/b and /a/b/c, because '-' precedes '/'. Hence a sibling is skipped and does not end
  // the loop.
  for (auto it = series.lower_bound(deleted); it != series.end() && it->first.starts_with(deleted);) {
    if (!within(it->first, deleted)) {
      ++it;
      continue;
    }
    // erase returns 1 for a live series and 0 for one still without a value, so the count stays
    // right. It comes first because the next line frees the series.
    seriesCount_ -= it->second.metric->live.erase(&it->second);
    it = series.erase(it);
  }
}

void PrometheusSink::StreamEnded(std::string_view target) {
  std::lock_guard lock(mutex_);
  auto found = targets_.find(std::string(target));
  if (found == targets_.end()) return;
  // Every series is taken out of live before the target's map is freed; otherwise Collect would
  // follow dangling pointers. The metrics stay for other targets and for a later stream.
  for (auto& [key, series] : found->second) seriesCount_ -= series.metric->live.erase(&series);
  targets_.erase(found);
}

std::vector<prometheus::MetricFamily> PrometheusSink::Collect() const {
  std::vector<prometheus::MetricFamily> out;
  std::lock_guard lock(mutex_);
  // Two schema paths may read alike once made names ("a-b", "a_b"): one family each name.
  std::unordered_map<std::string_view, size_t> byName;
  for (const auto& [schemaPath, metric] : metrics_) {
    if (metric->live.empty()) continue;
    // When the name is already there, at refers to the earlier entry and the series join that
    // family.
    auto [at, added] = byName.emplace(metric->name, out.size());
    if (added) out.push_back({.name = metric->name, .help = metric->help, .type = metric->type});
    prometheus::MetricFamily& family = out[at->second];
    family.metric.reserve(family.metric.size() + metric->live.size());
    for (const Series* series : metric->live) {
      prometheus::ClientMetric& one = family.metric.emplace_back();
      one.label.reserve(series->labels.size());
      for (const auto& [name, value] : series->labels) one.label.push_back({name, value});
      // The family's type decides, not the metric's: in a shared family the first metric sets help
      // and type for all.
      if (family.type == prometheus::MetricType::Counter) {
        one.counter.value = series->value;
      } else {
        one.gauge.value = series->value;
      }
    }
  }
  return out;
}

size_t PrometheusSink::seriesCount() const {
  std::lock_guard lock(mutex_);
  return seriesCount_;
}

}  // namespace telemetry
