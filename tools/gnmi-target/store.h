#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/yang/dataTree.h"
#include "tools/gnmi-target/changes.h"

namespace gnmitarget {

// A device's data as readers see it under the store's lock: the catalogue's
// data tree, and the latest nodes removed from it (oldest first).
struct DeviceData {
  const yang::DataTree& tree;
  const std::deque<yang::Removal>& removals;
};

// Store guards a device's data tree for the server's threads: many readers or
// one writer. While streaming subscribers listen, each write also publishes
// what it changed to a feed of change sets, which they read under the feed's
// own lock: fanning a change out to them never holds up the next write.
// Stop wakes every waiter for good.
class Store {
 public:
  using Clock = std::chrono::steady_clock;
  using Changes = std::vector<std::shared_ptr<const ChangeSet>>;

  // The feed keeps the latest change sets up to these sizes; a subscriber
  // further behind reads the tree instead.
  static constexpr size_t kFeedSets = 4096;
  static constexpr size_t kFeedLeaves = 100000;
  // The removals kept for subscribers that read the tree rather than the feed.
  static constexpr size_t kRemovalLog = 100000;
  // At most this many leaves of one write are listed in the feed.
  static constexpr size_t kMaxListedLeaves = 10000;

  explicit Store(std::unique_ptr<yang::DataTree> tree) : tree_(std::move(tree)), published_(tree_->Version()) {
    tree_->RecordRemovals(true);
    for (const yang::Node& top : tree_->root().children()) {
      std::string module(tree_->model().ModuleOf(top.schema()));
      if (std::find(topModules_.begin(), topModules_.end(), module) == topModules_.end()) topModules_.push_back(module);
    }
  }

  // The modules of the top-level members the tree was made with, in schema order.
  const std::vector<std::string>& topModules() const { return topModules_; }

  // Runs read(DeviceData) under a shared lock and returns its result.
  template <typename F>
  auto Read(F&& read) const {
    std::shared_lock lock(mutex_);
    return read(DeviceData{*tree_, removals_});
  }

  // Runs write(yang::DataTree&, Written&) under the exclusive lock and
  // publishes its changes, then wakes the waiters. The writer notes in
  // Written where it changed the tree.
  template <typename F>
  void Write(F&& write) {
    {
      std::unique_lock lock(mutex_);
      uint64_t before = tree_->Version();
      Written written(listeners_.load() > 0, kMaxListedLeaves);
      write(*tree_, written);
      publish(before, written);
    }
    changed_.notify_all();
  }

  // A subscriber that reads the feed holds one of these while it streams;
  // the feed is filled only while one is held.
  class Listening {
   public:
    explicit Listening(const Store& store) : store_(store) { ++store_.listeners_; }
    ~Listening() { --store_.listeners_; }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

   private:
    const Store& store_;
  };

  // The change sets of every write after version seen, oldest first, or
  // nullopt when the feed no longer holds them all (or never did: too many
  // changes, or nobody listening then); the tree's change marks have them.
  std::optional<Changes> ChangesSince(uint64_t seen) const {
    std::lock_guard lock(feedMutex_);
    Changes changes;
    if (published_ <= seen) return changes;
    auto first = std::upper_bound(feed_.begin(), feed_.end(), seen,
                                  [](uint64_t version, const auto& set) { return version < set->to; });
    if (first == feed_.end() || (*first)->from > seen) return std::nullopt;
    for (auto at = first; at != feed_.end(); ++at) {
      if (!(*at)->complete || (at != first && (*at)->from != (*std::prev(at))->to)) return std::nullopt;
      changes.push_back(*at);
    }
    if (changes.back()->to != published_) return std::nullopt;
    return changes;
  }

  // Waits until a write after version seen is published, the deadline passes
  // or the store stops; returns the latest published version then. Waits for
  // no change (seen UINT64_MAX) wait for the stop alone, so writes never wake them.
  uint64_t WaitForChange(uint64_t seen, Clock::time_point deadline) const {
    std::unique_lock lock(feedMutex_);
    (seen == UINT64_MAX ? stopping_ : changed_).wait_until(lock, deadline, [&] {
      return stopped_ || published_ > seen;
    });
    return published_;
  }

  void Stop() {
    {
      std::lock_guard lock(feedMutex_);
      stopped_ = true;
    }
    changed_.notify_all();
    stopping_.notify_all();
  }

  bool stopped() const {
    std::lock_guard lock(feedMutex_);
    return stopped_;
  }

 private:
  // Under the exclusive lock, so the feed holds the writes in their order.
  void publish(uint64_t before, const Written& written) {
    std::vector<yang::Removal> removed = tree_->TakeRemovals();
    for (yang::Removal& removal : removed) removals_.push_back(removal);
    while (removals_.size() > kRemovalLog) removals_.pop_front();
    if (tree_->Version() == before) return;
    std::shared_ptr<const ChangeSet> changes;
    if (listeners_.load() > 0) changes = ListChanges(*tree_, before, removed, written, kMaxListedLeaves);
    std::lock_guard lock(feedMutex_);
    published_ = tree_->Version();
    if (changes == nullptr) return;
    feedLeaves_ += changes->leaves.size();
    feed_.push_back(std::move(changes));
    while (feed_.size() > kFeedSets || (feedLeaves_ > kFeedLeaves && feed_.size() > 1)) {
      feedLeaves_ -= feed_.front()->leaves.size();
      feed_.pop_front();
    }
  }

  mutable std::shared_mutex mutex_;  // guards the tree and its removals
  std::unique_ptr<yang::DataTree> tree_;
  std::deque<yang::Removal> removals_;
  std::vector<std::string> topModules_;
  mutable std::atomic<int> listeners_{0};

  mutable std::mutex feedMutex_;  // guards the members below
  mutable std::condition_variable changed_, stopping_;
  uint64_t published_;
  std::deque<std::shared_ptr<const ChangeSet>> feed_;
  size_t feedLeaves_ = 0;
  bool stopped_ = false;
};

}  // namespace gnmitarget
