#include "telemetry/prometheusSink.h"

#include <exception>

#include "telemetry/leafSchema.h"
#include "telemetry/leafValue.h"
#include "telemetry/seriesName.h"

namespace telemetry {

namespace {

// How the schema says a leaf's value is read.
enum class Reading { kNumber, kEnumeration, kNone };

Reading readingOf(const yang::SchemaNode* leaf) {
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
  return key.size() == deleted.size() || key[deleted.size()] == '/' || key[deleted.size()] == '[' ||
         deleted.empty();
}

}  // namespace

PrometheusSink::PrometheusSink(prometheus::Registry& registry, const yang::SchemaNode* schemaRoot,
                               const yang::EnumTypes* enumTypes)
    : registry_(registry), schemaRoot_(schemaRoot), enumTypes_(enumTypes) {}

PrometheusSink::~PrometheusSink() {
  std::lock_guard lock(mutex_);
  for (auto& [target, series] : targets_) {
    for (auto& [key, one] : series) remove(one);
  }
}

PrometheusSink::Metric* PrometheusSink::metricOf(const std::string& name, const std::string& schemaPath,
                                                 std::span<const gnmi::PathElem* const> path) {
  auto found = metrics_.find(schemaPath);
  if (found != metrics_.end()) return found->second.get();
  const yang::SchemaNode* leaf = schemaRoot_ != nullptr ? FindSchemaNode(*schemaRoot_, path) : nullptr;
  auto metric = std::make_unique<Metric>();
  const Reading reading = readingOf(leaf);
  if (reading == Reading::kEnumeration && enumTypes_ != nullptr) {
    auto types = enumTypes_->find(schemaPath);
    if (types != enumTypes_->end()) metric->enumTypes = &types->second;
  }
  if (reading == Reading::kNone || (reading == Reading::kEnumeration && metric->enumTypes == nullptr)) {
    // Recorded too, so the schema is looked up once per leaf.
    return metrics_.emplace(schemaPath, std::move(metric)).first->second.get();
  }
  const std::string help = "gNMI leaf " + schemaPath;
  // The registry refuses a name registered before as the other kind (two
  // schema paths that read alike once made names); that leaf is left out.
  try {
    if (leaf != nullptr && IsCounter(*leaf)) {
      metric->counters = &prometheus::BuildCounter().Name(name).Help(help).Register(registry_);
    } else {
      metric->gauges = &prometheus::BuildGauge().Name(name).Help(help).Register(registry_);
    }
  } catch (const std::exception&) {
    metric->counters = nullptr;
    metric->gauges = nullptr;
  }
  return metrics_.emplace(schemaPath, std::move(metric)).first->second.get();
}

void PrometheusSink::remove(Series& series) {
  if (series.gauge != nullptr) series.metric->gauges->Remove(series.gauge);
  if (series.counter != nullptr) series.metric->counters->Remove(series.counter);
  series.gauge = nullptr;
  series.counter = nullptr;
}

void PrometheusSink::set(TargetSeries& targetSeries, const std::string& key, const Update& update) {
  if (!update.update->has_val()) return;
  const gnmi::TypedValue& val = update.update->val();
  auto existing = targetSeries.find(key);
  Series* series = existing != targetSeries.end() ? &existing->second : nullptr;
  if (series == nullptr) {
    SeriesName name = NameSeries(update.target, update.path);
    Metric* metric = metricOf(name.metric, name.schemaPath, update.path);
    if (metric->gauges == nullptr && metric->counters == nullptr) return;
    series = &targetSeries.emplace(key, Series{.metric = metric, .labels = std::move(name.labels)}).first->second;
  }
  Metric& metric = *series->metric;
  std::optional<double> value;
  if (metric.enumTypes != nullptr) {
    std::optional<std::string> text = TextValue(val);
    if (text) value = enumValue(*metric.enumTypes, *text);
    if (!value) return;
    auto label = series->labels.find("value");
    if (label == series->labels.end() || label->second != *text) {
      // Another name is another series: the one of the old name goes.
      remove(*series);
      series->labels.insert_or_assign("value", std::move(*text));
    }
  } else {
    value = NumericValue(val);
    if (!value) return;
  }
  try {
    if (metric.counters != nullptr) {
      if (series->counter != nullptr && *value < series->last) remove(*series);  // the device's counter was reset
      if (series->counter == nullptr) {
        series->counter = &metric.counters->Add(series->labels);
        series->last = series->counter->Value();
      }
      series->counter->Increment(*value - series->last);
      series->last = *value;
    } else {
      if (series->gauge == nullptr) series->gauge = &metric.gauges->Add(series->labels);
      series->gauge->Set(*value);
    }
  } catch (const std::exception&) {
    // Label values the library refuses: the leaf is left out.
  }
}

void PrometheusSink::Receive(const Update& update) {
  const std::string key = PathKey(update.path);
  std::lock_guard lock(mutex_);
  TargetSeries& series = targets_[std::string(update.target)];
  if (!update.isDelete()) {
    set(series, key, update);
    return;
  }
  const std::string_view deleted = key;
  for (auto it = series.lower_bound(deleted); it != series.end() && it->first.starts_with(deleted);) {
    if (!within(it->first, deleted)) {
      ++it;
      continue;
    }
    remove(it->second);
    it = series.erase(it);
  }
}

void PrometheusSink::StreamEnded(std::string_view target) {
  std::lock_guard lock(mutex_);
  auto found = targets_.find(std::string(target));
  if (found == targets_.end()) return;
  for (auto& [key, series] : found->second) remove(series);
  targets_.erase(found);
}

size_t PrometheusSink::seriesCount() const {
  std::lock_guard lock(mutex_);
  size_t count = 0;
  for (const auto& [target, series] : targets_) {
    for (const auto& [key, one] : series) count += (one.gauge != nullptr || one.counter != nullptr) ? 1 : 0;
  }
  return count;
}

}  // namespace telemetry
