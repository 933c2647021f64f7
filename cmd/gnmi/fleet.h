#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cmd/gnmi/inventory.h"
#include "cmd/gnmi/output.h"
#include "platform/base/error.h"

namespace probe {

// What one target's part of a run came to.
struct TargetOutcome {
  std::string name;
  base::Error error;  // empty: the target did all it was asked
};

// Runs job once for every target of the inventory, at most inventory.parallel
// of them at once, each on a thread of its own pool, within a TargetScope of
// the target (output.h): what the job reports names its target. A job ending
// in an error it did not report itself is reported then. A slow or silent target
// holds up only its own thread (its connection carries its deadline), so the
// others go on. Outcomes come back in the inventory's order, whatever order
// the jobs ended in. job must be safe to call from several threads at once.
std::vector<TargetOutcome> ForEachTarget(const Inventory& inventory,
                                         const std::function<base::Error(const Target&)>& job);

// For jobs that report their own errors and return an exit status: a target
// whose status is not 0 failed with the last message reported for it (or
// "exit status N" when it reported none).
std::vector<TargetOutcome> ForEachTargetStatus(const Inventory& inventory,
                                               const std::function<int(const Target&)>& job);

// The scope a target's part of a run reports in: its name on every report,
// the hint for its own settings.
TargetScope ScopeOf(const Target& target);

// A target's exit status as its outcome: one that is not 0 failed with the
// last message reported within scope (or "exit status N" when none was).
base::Error StatusOutcome(int status, const TargetScope& scope);

// One target's part of a subcommand's run: its answer to sink; its exit status.
using TargetJob = std::function<int(const Target& target, const OutputSink& sink)>;

// A subcommand's run across the inventory: job for every target (as
// ForEachTargetStatus), each target's lines labelled with its name
// (TargetLines; json: the lines are JSON objects) on standard output, then
// the summary on standard error; the status is TargetsStatus. With one
// target, job writes to standard output as it is and its status is the run's.
int RunOnTargets(const Inventory& inventory, bool json, const TargetJob& job);

// The summary of a run across several targets: a line per target ("NAME: ok"
// or "NAME: failed: ERROR"), then the totals ("3 targets: 2 ok, 1 failed").
std::vector<std::string> TargetSummary(std::span<const TargetOutcome> outcomes);
// Writes the summary to standard error, each line as ReportHinted does
// (control characters escaped, secrets masked, no second hint).
void ReportTargetSummary(std::span<const TargetOutcome> outcomes);

// 0 when every target succeeded, 1 when any failed.
int TargetsStatus(std::span<const TargetOutcome> outcomes);

}  // namespace probe
