/*
 * Spreads a job over the targets of an inventory and gathers one outcome per target. RunOnTargets
 * gives each job a labelled sink and passes it to ForEachTargetStatus, which turns exit statuses
 * into errors on top of ForEachTarget, where the threads are. The TargetScope opened there links
 * the layers: it remembers the last message reported, which becomes the target's error in the
 * summary.
 */
#include "cmd/gnmi/fleet.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "cmd/gnmi/connectionHint.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/targetLines.h"
#include "gnmiclient/runtimeHold.h"
#include "platform/gnmi/runtimeSettings.h"

namespace probe {

std::vector<TargetOutcome> ForEachTarget(const Inventory& inventory,
                                         const std::function<base::Error(const Target&)>& job) {
  // Every job's calls wait on a queue of their own, on its own thread.
  gnmi::PreferPollPerCall();
  // Declared before the pool, so it is released only after the threads are joined.
  const gnmi::RuntimeHold runtime;
  const std::vector<Target>& targets = inventory.targets;
  // Sized up front and never resized: each worker writes only the slots whose index it drew, so
  // the vector needs no lock.
  std::vector<TargetOutcome> outcomes(targets.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add gives out each index once. With 3 targets and 2 threads, indexes 0, 1 and 2 go to
    // whichever worker asks next; then each worker draws a number of 3 or more and stops.
    for (size_t i = next.fetch_add(1); i < targets.size(); i = next.fetch_add(1)) {
      outcomes[i].name = targets[i].name;
      TargetScope scope = ScopeOf(targets[i]);
      outcomes[i].error = job(targets[i]);
      if (outcomes[i].error && scope.lastReported().empty()) ReportError(outcomes[i].error.message());
    }
  };
  // A parallel of 0 counts as 1, and there are never more threads than targets: 64 with 3 targets
  // gives 3.
  const size_t threads = std::min(std::max<size_t>(inventory.parallel, 1), targets.size());
  if (threads <= 1) {
    // One target (or --parallel 1) runs on the calling thread, as a single device always has.
    work();
    return outcomes;
  }
  gnmi::SettleRuntime();
  std::vector<std::jthread> pool;
  pool.reserve(threads);
  for (size_t i = 0; i < threads; ++i) pool.emplace_back(work);
  pool.clear();  // joins
  return outcomes;
}

std::vector<TargetOutcome> ForEachTargetStatus(const Inventory& inventory,
                                               const std::function<int(const Target&)>& job) {
  // A job that reported its failure has filled lastReported, so ForEachTarget does not print it
  // again; a silent one gets "exit status N" printed there.
  return ForEachTarget(inventory, [&](const Target& target) {
    // Run on the scope ForEachTarget opened for this target, on this thread.
    return StatusOutcome(job(target), *TargetScope::Current());
  });
}

TargetScope ScopeOf(const Target& target) {
  // A failure's hint is for this target's own settings.
  return TargetScope(target.name, [&connection = target.connection](std::string_view message) {
    return ConnectionHint(connection, message);
  });
}

base::Error StatusOutcome(int status, const TargetScope& scope) {
  if (status == 0) return base::Error();
  const std::string& reported = scope.lastReported();
  return base::UnknownError(reported.empty() ? "exit status " + std::to_string(status) : reported);
}

int RunOnTargets(const Inventory& inventory, bool json, const TargetJob& job) {
  if (inventory.targets.size() == 1) return job(inventory.targets.front(), StdoutSink());
  const OutputSink out = SerializedSink(StdoutSink());
  const std::vector<TargetOutcome> outcomes = ForEachTargetStatus(inventory, [&](const Target& target) {
    TargetLines lines(target.name, json, out);
    const int status = job(target, lines.Sink());
    // Flushed whatever the job's status, so a failed target's lines still come out. A failed flush
    // makes the status 1.
    if (base::Error err = lines.Flush(); err) {
      ReportError(err.message());
      return 1;
    }
    return status;
  });
  ReportTargetSummary(outcomes);
  return TargetsStatus(outcomes);
}

std::vector<std::string> TargetSummary(std::span<const TargetOutcome> outcomes) {
  std::vector<std::string> lines;
  lines.reserve(outcomes.size() + 1);
  size_t failed = 0;
  for (const TargetOutcome& outcome : outcomes) {
    if (outcome.error) ++failed;
    lines.push_back(outcome.name + (outcome.error ? ": failed: " + outcome.error.message() : ": ok"));
  }
  lines.push_back(std::to_string(outcomes.size()) + " targets: " + std::to_string(outcomes.size() - failed) +
                  " ok, " + std::to_string(failed) + " failed");
  return lines;
}

void ReportTargetSummary(std::span<const TargetOutcome> outcomes) {
  for (const std::string& line : TargetSummary(outcomes)) ReportHinted(line);
}

int TargetsStatus(std::span<const TargetOutcome> outcomes) {
  return std::any_of(outcomes.begin(), outcomes.end(), [](const TargetOutcome& o) { return bool(o.error); }) ? 1 : 0;
}

}  // namespace probe
