/*
 * Turns subscription settings, typed as options or read from inventory tables, into toolkit
 * subscribe options, and works out which of them each target gets. InventorySubscriptions gathers
 * a table's keys as plain text and passes them to StreamSubscription, whose label callback decides
 * how an error names its source, so the same value checks serve either origin.
 * SubscriptionsOfTargets then returns pointers into the subscriptions it was passed: that vector
 * must outlive the result and must not be resized meanwhile.
 */
#include "cmd/gnmi/collectSubscriptions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "cmd/gnmi/duration.h"
#include "gnmiclient/path.h"
#include "platform/base/named.h"
#include "platform/base/quote.h"

namespace probe {

namespace {

// The stream modes as typed, and as the toolkit names them.
constexpr base::Named<std::string_view> kStreamModes[] = {
    {"target-defined", "target_defined"}, {"sample", "sample"}, {"on-change", "on_change"}};

}  // namespace

base::Result<gnmi::SubscribeOptions> StreamSubscription(
    const std::vector<std::string>& paths, const std::string& streamMode, const std::string& sampleInterval,
    const std::string& heartbeatInterval, const std::function<std::string(std::string_view key)>& label) {
  gnmi::SubscribeOptions options;
  options.Mode = "stream";
  const auto mode = base::FindNamed(kStreamModes, streamMode);
  if (!mode) return base::InvalidArgumentError(label("stream-mode") + ": must be one of target-defined, sample, on-change");
  options.StreamMode = *mode;
  // Each tuple pairs a key with its text and the field to fill, so one body serves both intervals.
  // An empty text leaves the field at its default; "10s" is stored as 10000000000 nanoseconds.
  for (auto [key, text, nanoseconds] :
       {std::tuple{"sample-interval", &sampleInterval, &options.SampleInterval},
        std::tuple{"heartbeat-interval", &heartbeatInterval, &options.HeartbeatInterval}}) {
    if (text->empty()) continue;
    auto duration = ParseDuration(*text);
    if (!duration.ok()) return base::InvalidArgumentError(label(key) + ": " + duration.error().message());
    *nanoseconds = static_cast<uint64_t>(duration->count());
  }
  options.Paths = gnmi::SplitPaths(paths);
  // The request is built only for the checks this runs and is then dropped. Any failure is
  // reported against the paths key, the mode and intervals having been parsed above.
  auto request = gnmi::NewSubscribeRequest(options);
  if (!request.ok()) return base::InvalidArgumentError(label("paths") + ": " + request.error().message());
  return options;
}

base::Result<std::vector<CollectSubscription>> InventorySubscriptions(const std::vector<SubscriptionTable>& tables) {
  std::vector<CollectSubscription> subscriptions;
  for (const SubscriptionTable& table : tables) {
    // Cuts at the last colon, so "lab:a.toml:12" gives "lab:a.toml" and a colon within the file
    // name survives.
    const std::string file = table.where.substr(0, table.where.rfind(':'));
    std::vector<std::string> paths;
    std::string streamMode = "target-defined", sampleInterval, heartbeatInterval;
    CollectSubscription subscription{table.name, {}, {}};
    // Remembers the line of each key, because StreamSubscription finds bad values only after the
    // loop over the entries has ended.
    std::map<std::string, size_t, std::less<>> lines;
    for (const TomlEntry& entry : table.entries) {
      std::string key = entry.key;
      // Makes stream_mode and stream-mode the same key. If a table holds both spellings, the later
      // entry replaces the value and the line of the earlier.
      std::replace(key.begin(), key.end(), '_', '-');
      const std::string where = "--inventory: " + file + ":" + std::to_string(entry.line) + ": ";
      lines[key] = entry.line;
      const bool list = key == "paths" || key == "targets";
      std::string* text = key == "stream-mode"          ? &streamMode
                          : key == "sample-interval"    ? &sampleInterval
                          : key == "heartbeat-interval" ? &heartbeatInterval
                                                        : nullptr;
      if (!list && text == nullptr) return base::InvalidArgumentError(where + "unknown key in a subscription");
      if (list != (entry.kind == TomlEntry::Kind::kStrings)) {
        return base::InvalidArgumentError(where + key + ": must be " + (list ? "an array of strings" : "a string"));
      }
      if (text != nullptr) *text = entry.value;
      if (key == "paths") paths = entry.items;
      if (key == "targets") subscription.targets = entry.items;
    }
    // Catches a missing key and an empty array alike, so the error names the table's own line.
    if (paths.empty()) {
      return base::InvalidArgumentError("--inventory: " + table.where + ": subscription " + base::Quote(table.name) +
                                        " names no paths");
    }
    // The lookup only meets keys the table holds: an absent mode keeps its valid default, an
    // absent interval is skipped, and paths was just found not empty.
    auto options = StreamSubscription(paths, streamMode, sampleInterval, heartbeatInterval, [&](std::string_view key) {
      return "--inventory: " + file + ":" + std::to_string(lines[std::string(key)]) + ": " + std::string(key);
    });
    if (!options.ok()) return options.error();
    subscription.options = std::move(*options);
    subscriptions.push_back(std::move(subscription));
  }
  return subscriptions;
}

base::Result<std::vector<std::vector<const gnmi::SubscribeOptions*>>> SubscriptionsOfTargets(
    const std::vector<CollectSubscription>& subscriptions, const std::vector<Target>& targets) {
  std::vector<std::vector<const gnmi::SubscribeOptions*>> of(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    for (const CollectSubscription& subscription : subscriptions) {
      // With targets r1 and r2, a subscription naming r1 and another naming none, r1 gets both and
      // r2 only the second.
      if (subscription.targets.empty() || std::ranges::find(subscription.targets, targets[i].name) !=
                                              subscription.targets.end()) {
        of[i].push_back(&subscription.options);
      }
    }
    if (of[i].empty()) {
      return base::InvalidArgumentError("target " + base::Quote(targets[i].name) +
                                        ": no [subscriptions.NAME] table of the inventory is for it");
    }
  }
  return of;
}

}  // namespace probe
