// The [subscriptions.NAME] tables of an inventory as collect reads them.
#include "cmd/gnmi/collectSubscriptions.h"

#include <gtest/gtest.h>

#include "cmd/gnmi/tomlReader.h"

namespace probe {
namespace {

using namespace std::chrono_literals;

// The subscription tables of text, as the inventory reader hands them over.
std::vector<SubscriptionTable> tablesOf(const std::string& text) {
  // The text must be valid TOML, with line numbers counted from its first line, because the
  // expected error messages below quote them.
  auto tables = ReadToml(text);
  EXPECT_TRUE(tables.ok()) << tables.error().message();
  std::vector<SubscriptionTable> out;
  for (const TomlTable& table : *tables) {
    // Tables with a two-part name are kept and the second part becomes the subscription's name, so
    // [subscriptions.a] at the top of the text yields "a" with the origin "inv.toml:1". The first
    // part is not compared.
    if (table.name.size() == 2) out.push_back({table.name[1], "inv.toml:" + std::to_string(table.line), table.entries});
  }
  return out;
}

// The first table has no targets key and so goes to both targets, while the second goes to spine1
// alone. The keys are spelled with a hyphen and, in sample_interval, with an underscore, and both
// spellings must be read.
TEST(CollectSubscriptionsTest, EachTableIsAStreamForTheTargetsItNames) {
  auto subscriptions = InventorySubscriptions(
      tablesOf("[subscriptions.counters]\n"
               "paths = [\"/interfaces/interface/state/counters\", \"/interfaces/interface[name=a,b]/state\"]\n"
               "stream-mode = \"sample\"\n"
               "sample_interval = \"10s\"\n"
               "[subscriptions.hostname]\n"
               "paths = [\"/system/state/hostname\"]\n"
               "stream-mode = \"on-change\"\n"
               "heartbeat-interval = \"1m\"\n"
               "targets = [\"spine1\"]\n"));
  ASSERT_TRUE(subscriptions.ok()) << subscriptions.error().message();
  ASSERT_EQ(subscriptions->size(), 2u);
  const gnmi::SubscribeOptions& counters = (*subscriptions)[0].options;
  EXPECT_EQ(counters.Mode, "stream");
  EXPECT_EQ(counters.StreamMode, "sample");
  // Intervals are held as unsigned nanoseconds, so "10s" becomes 10,000,000,000.
  EXPECT_EQ(counters.SampleInterval, static_cast<uint64_t>(std::chrono::nanoseconds(10s).count()));
  ASSERT_EQ(counters.Paths.size(), 2u);
  // The comma in [name=a,b] belongs to the key's value and must not split the path in two.
  EXPECT_EQ(counters.Paths[1], (std::vector<std::string>{"interfaces", "interface[name=a,b]", "state"}));
  const gnmi::SubscribeOptions& hostname = (*subscriptions)[1].options;
  EXPECT_EQ(hostname.StreamMode, "on_change");
  EXPECT_EQ(hostname.HeartbeatInterval, static_cast<uint64_t>(std::chrono::nanoseconds(1min).count()));

  const std::vector<Target> targets = {{"leaf1", {}}, {"spine1", {}}};
  auto of = SubscriptionsOfTargets(*subscriptions, targets);
  ASSERT_TRUE(of.ok()) << of.error().message();
  // The lists hold pointers to the options inside subscriptions, so the addresses are compared and
  // subscriptions must outlive them. The outer index follows the order of targets.
  EXPECT_EQ((*of)[0], (std::vector<const gnmi::SubscribeOptions*>{&counters}));
  EXPECT_EQ((*of)[1], (std::vector<const gnmi::SubscribeOptions*>{&counters, &hostname}));
}

TEST(CollectSubscriptionsTest, ErrorsNameTheFileLineAndKey) {
  const std::pair<std::string, std::string> cases[] = {
      {"[subscriptions.a]\npaths = [\"/x\"]\nmode = \"poll\"\n", "--inventory: inv.toml:3: unknown key in a subscription"},
      {"[subscriptions.a]\npaths = \"/x\"\n", "--inventory: inv.toml:2: paths: must be an array of strings"},
      {"[subscriptions.a]\npaths = [\"/x\"]\nsample-interval = [\"1s\"]\n",
       "--inventory: inv.toml:3: sample-interval: must be a string"},
      {"[subscriptions.a]\nstream-mode = \"sample\"\n", "--inventory: inv.toml:1: subscription \"a\" names no paths"},
      {"[subscriptions.a]\npaths = [\"/x\"]\nstream-mode = \"often\"\n",
       "--inventory: inv.toml:3: stream-mode: must be one of target-defined, sample, on-change"},
      {"[subscriptions.a]\npaths = [\"/x\"]\n\nheartbeat-interval = \"-1s\"\n",
       "--inventory: inv.toml:4: heartbeat-interval: "},
      {"[subscriptions.a]\npaths = [\"/x[name=\"]\n", "--inventory: inv.toml:2: paths: "},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto subscriptions = InventorySubscriptions(tablesOf(text));
    ASSERT_FALSE(subscriptions.ok());
    // Only the start is compared, as the last two cases stop before the reason the value was
    // refused.
    EXPECT_TRUE(subscriptions.error().message().starts_with(expected)) << subscriptions.error().message();
  }
  auto some = InventorySubscriptions(tablesOf("[subscriptions.a]\npaths = [\"/x\"]\ntargets = [\"leaf1\"]\n"));
  ASSERT_TRUE(some.ok());
  // One target without a subscription fails the whole call, even though leaf1 has one.
  auto of = SubscriptionsOfTargets(*some, {{"leaf1", {}}, {"leaf2", {}}});
  ASSERT_FALSE(of.ok());
  EXPECT_EQ(of.error().message(), "target \"leaf2\": no [subscriptions.NAME] table of the inventory is for it");
}

}  // namespace
}  // namespace probe
