#include "cmd/gnmi/fleet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "cmd/gnmi/output.h"

namespace probe {
namespace {

// Built by appending: gcc 12 warns falsely (-Wrestrict) about "r" + to_string.
std::string nameOf(size_t i) {
  std::string name = "r";
  name += std::to_string(i);
  return name;
}

Inventory inventoryOf(size_t targets, size_t parallel) {
  Inventory inventory;
  inventory.parallel = parallel;
  for (size_t i = 0; i < targets; ++i) inventory.targets.push_back({.name = nameOf(i), .connection = {}});
  return inventory;
}

TEST(ForEachTarget, RunsEveryTargetOnceWithinTheBoundAndKeepsTheInventorysOrder) {
  for (size_t parallel : {1, 3, 64}) {
    std::atomic<int> running{0}, mostRunning{0};
    std::mutex mutex;
    std::vector<std::string> seen;
    auto outcomes = ForEachTarget(inventoryOf(40, parallel), [&](const Target& target) {
      const int now = ++running;
      for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {
      }
      {
        std::lock_guard lock(mutex);
        seen.push_back(target.name);
      }
      --running;
      return target.name == "r7" ? base::UnavailableError("down") : base::Error();
    });
    SCOPED_TRACE(parallel);
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_LE(mostRunning.load(), static_cast<int>(parallel));
    ASSERT_EQ(outcomes.size(), 40u);
    for (size_t i = 0; i < outcomes.size(); ++i) {
      EXPECT_EQ(outcomes[i].name, nameOf(i));
      EXPECT_EQ(bool(outcomes[i].error), i == 7);
    }
    EXPECT_EQ(TargetsStatus(outcomes), 1);
  }
}

// A target that never answers holds one thread only: the others all finish
// while it is still blocked.
TEST(ForEachTarget, ASilentTargetDelaysNoOther) {
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0;
  bool release = false;
  auto outcomes = ForEachTarget(inventoryOf(10, 2), [&](const Target& target) {
    std::unique_lock lock(mutex);
    if (target.name == "r0") {
      // Released only once the nine others are done; a pool that waited for
      // r0 before going on would never get there.
      changed.wait(lock, [&] { return finished == 9; });
      release = true;
    } else {
      ++finished;
      changed.notify_all();
    }
    return base::Error();
  });
  EXPECT_TRUE(release);
  EXPECT_EQ(TargetsStatus(outcomes), 0);
}

// What a job reports becomes its target's outcome; a status without a report
// still fails the target.
TEST(ForEachTargetStatus, ATargetsOutcomeIsWhatItReportedLast) {
  auto outcomes = ForEachTargetStatus(inventoryOf(3, 2), [](const Target& target) {
    if (target.name == "r0") {
      ReportError("first");
      ReportError("rpc error: code = Unavailable");
      return 1;
    }
    return target.name == "r1" ? 3 : 0;
  });
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].error.message(), "rpc error: code = Unavailable");
  EXPECT_EQ(outcomes[1].error.message(), "exit status 3");
  EXPECT_FALSE(outcomes[2].error);
  EXPECT_EQ(TargetScope::Current(), nullptr);  // the scopes ended with their jobs
}

TEST(TargetSummary, NamesEachTargetsOutcomeThenTheTotals) {
  std::vector<TargetOutcome> outcomes = {{"r1", {}}, {"r2", base::DeadlineExceededError("deadline")}, {"r3", {}}};
  EXPECT_EQ(TargetSummary(outcomes),
            (std::vector<std::string>{"r1: ok", "r2: failed: deadline", "r3: ok", "3 targets: 2 ok, 1 failed"}));
  EXPECT_EQ(TargetsStatus(std::span(outcomes).first(1)), 0);
}

}  // namespace
}  // namespace probe
