// Collectors sharing a fleet through leases in a real nats-server's
// key-value bucket: each target collected by exactly one at a time, a
// stopped collector's targets taken by the others, none collecting while
// NATS is away for longer than its leases last.
#include "telemetry/collector.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "tests/telemetry/servers.h"

namespace telemetrytest {
namespace {

using namespace std::chrono_literals;

constexpr int kTargets = 30;
constexpr auto kTtl = 2s;

// Who collects what: every collect call counts itself in while it runs; a
// second collector of the same target at the same time is a violation.
class Fleet {
 public:
  std::vector<telemetry::Collector::Target> targets(const std::string& collector) {
    std::vector<telemetry::Collector::Target> out;
    for (int i = 0; i < kTargets; ++i) {
      const std::string name = "device-" + std::to_string(i);
      out.push_back({name, {[this, name, collector](const base::Context& ctx) { collect(name, collector, ctx); }}});
    }
    return out;
  }

  void collect(const std::string& target, const std::string& collector, const base::Context& ctx) {
    {
      std::lock_guard lock(mutex_);
      if (!active_[target].insert(collector).second || active_[target].size() > 1) ++violations_;
    }
    while (!ctx.Done()) std::this_thread::sleep_for(10ms);
    std::lock_guard lock(mutex_);
    active_[target].erase(collector);
  }

  // Targets collected now, and by how many.
  std::map<std::string, size_t> collected() {
    std::lock_guard lock(mutex_);
    std::map<std::string, size_t> out;
    for (const auto& [target, by] : active_) {
      if (!by.empty()) out[target] = by.size();
    }
    return out;
  }
  bool everyTargetOnce() {
    auto now = collected();
    if (now.size() != kTargets) return false;
    for (const auto& [target, count] : now) {
      if (count != 1) return false;
    }
    return true;
  }
  size_t collectedBy(const std::string& collector) {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& [target, by] : active_) n += by.contains(collector) ? 1 : 0;
    return n;
  }
  int violations() {
    std::lock_guard lock(mutex_);
    return violations_;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::set<std::string>> active_;
  int violations_ = 0;
};

struct Member {
  telemetry::CollectorFigures figures;
  std::unique_ptr<telemetry::NatsConnection> nats;
  std::unique_ptr<telemetry::Collector> collector;

  Member(const std::string& url, const std::string& name, Fleet& fleet) {
    auto connected = telemetry::NatsConnection::Connect({.url = url, .reconnectWait = 100ms}, figures);
    EXPECT_TRUE(connected.ok()) << connected.error().message();
    if (!connected.ok()) return;
    nats = std::move(*connected);
    auto started = telemetry::Collector::Start(*nats, {.bucket = "leases", .ttl = kTtl, .retryWait = 100ms},
                                               fleet.targets(name), figures);
    EXPECT_TRUE(started.ok()) << started.error().message();
    if (started.ok()) collector = std::move(*started);
  }
};

TEST(Collectors, ThreeShareThirtyTargetsOnceEachAndTakeOverAStoppedOnesWithinTwoTtls) {
  NatsServer server("collectors");
  ASSERT_TRUE(server.Start());
  Fleet fleet;
  std::vector<std::unique_ptr<Member>> members;
  for (const char* name : {"a", "b", "c"}) members.push_back(std::make_unique<Member>(server.url(), name, fleet));
  for (auto& member : members) ASSERT_NE(member->collector, nullptr);

  ASSERT_TRUE(Eventually([&] { return fleet.everyTargetOnce(); }, 10s));
  // The fair share: ten each, once all three see each other.
  ASSERT_TRUE(Eventually(
      [&] { return fleet.collectedBy("a") == 10 && fleet.collectedBy("b") == 10 && fleet.collectedBy("c") == 10; },
      10s));
  EXPECT_TRUE(members[0]->collector->healthy());

  // As a crash would leave it: no renewal, no release.
  const auto stopped = std::chrono::steady_clock::now();
  members[2]->collector->Stop(false);
  ASSERT_TRUE(Eventually([&] { return fleet.everyTargetOnce(); }, 2 * kTtl));
  const auto moved = std::chrono::steady_clock::now() - stopped;
  EXPECT_EQ(fleet.collectedBy("a") + fleet.collectedBy("b"), 30u);
  EXPECT_GE(moved, kTtl / 2) << "taken before the lease could have expired";

  // A release hands the targets over at once, within a turn of the others.
  const auto released = std::chrono::steady_clock::now();
  members[1]->collector->Stop(true);
  ASSERT_TRUE(Eventually([&] { return fleet.collectedBy("a") == 30; }, kTtl));
  EXPECT_LT(std::chrono::steady_clock::now() - released, kTtl);
  EXPECT_EQ(members[0]->figures.targetsHeld(), 30);
  EXPECT_EQ(fleet.violations(), 0);
}

TEST(Collectors, WithoutNatsTheyStopCollectingBeforeTheirLeasesExpire) {
  NatsServer server("collectors-nats-away");
  ASSERT_TRUE(server.Start());
  Fleet fleet;
  Member member(server.url(), "a", fleet);
  ASSERT_NE(member.collector, nullptr);
  ASSERT_TRUE(Eventually([&] { return fleet.everyTargetOnce(); }, 10s));

  const auto lost = std::chrono::steady_clock::now();
  server.Stop();
  ASSERT_TRUE(Eventually([&] { return fleet.collected().empty(); }, kTtl));
  EXPECT_LT(std::chrono::steady_clock::now() - lost, kTtl) << "collected past the lease's life";
  EXPECT_FALSE(member.collector->healthy());

  // Back: the leases have expired meanwhile, and are taken again.
  ASSERT_TRUE(server.Start());
  EXPECT_TRUE(Eventually([&] { return fleet.everyTargetOnce(); }, 4 * kTtl));
  EXPECT_EQ(fleet.violations(), 0);
}

}  // namespace
}  // namespace telemetrytest
