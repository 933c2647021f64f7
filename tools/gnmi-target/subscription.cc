#include "tools/gnmi-target/subscription.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "tools/gnmi-target/encode.h"
#include "tools/gnmi-target/limits.h"
#include "tools/gnmi-target/paths.h"

namespace gnmitarget {

namespace {

using Clock = Store::Clock;
using Responses = std::vector<gnmi::SubscribeResponse>;

// The longest the stream sleeps before it looks for a cancelled client again.
constexpr auto kCancelPoll = std::chrono::milliseconds(50);
constexpr auto kDefaultSample = std::chrono::seconds(1);
// ON_CHANGE rounds go at most this often on one stream: under a burst of
// writes a stream sends one notification per round rather than one per write,
// which would leave the writers waiting for the CPU.
constexpr auto kChangeRound = std::chrono::milliseconds(5);
// Bounds of the sample and heartbeat intervals: a tiny one would flood the
// client, a huge one overflow the clock.
constexpr auto kShortestInterval = std::chrono::milliseconds(1);
constexpr auto kLongestInterval = std::chrono::hours(24 * 365);

grpc::Status invalid(std::string message) { return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, message); }

grpc::Status statusOf(const base::Error& err) {
  return grpc::Status(static_cast<grpc::StatusCode>(err.code()), err.message());
}

int64_t nowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

Clock::duration interval(uint64_t nanos, Clock::duration zero) {
  if (nanos == 0) return zero;
  auto longest = static_cast<uint64_t>(std::chrono::nanoseconds(kLongestInterval).count());
  return std::max<Clock::duration>(std::chrono::nanoseconds(std::min(nanos, longest)), kShortestInterval);
}

// One subscription of the list, with what it has sent so far.
struct Entry {
  const gnmi::Subscription* subscription = nullptr;
  gnmi::SubscriptionMode mode = gnmi::ON_CHANGE;
  uint64_t sent = 0;  // tree version of the latest update sent
  Clock::time_point nextSample, nextHeartbeat;
  Clock::duration sample{}, heartbeat{};
};

class Subscriber {
 public:
  Subscriber(const gnmi::SubscriptionList& list, const Store& store, const SubscribeRules& rules)
      : list_(list), store_(store), rules_(rules) {}

  grpc::Status check() const {
    if (!gnmi::SubscriptionList::Mode_IsValid(list_.mode()))
      return invalid("unknown subscription list mode " + std::to_string(list_.mode()));
    if (base::Error err = rules_.encodings.Check(list_.encoding()); err) return statusOf(err);
    if (list_.subscription_size() == 0) return invalid("the subscription list holds no subscription");
    if (static_cast<size_t>(list_.subscription_size()) > rules_.maxPaths)
      return TooMany("the subscription list holds " + std::to_string(list_.subscription_size()) + " subscriptions",
                     rules_.maxPaths);
    for (const gnmi::Subscription& subscription : list_.subscription()) {
      if (!gnmi::SubscriptionMode_IsValid(subscription.mode()))
        return invalid("unknown subscription mode " + std::to_string(subscription.mode()));
      auto matches = store_.Read([&](const DeviceData& data) { return Resolve(data.tree, list_.prefix(), subscription.path()); });
      if (!matches.ok()) return statusOf(matches.error());
    }
    return grpc::Status::OK;
  }

  // The updates of the given subscriptions: every leaf, or with changedOnly
  // the leaves changed (and the nodes removed) since each one last sent.
  // RESOURCE_EXHAUSTED once they exceed the answer bound.
  grpc::Status collect(const std::vector<Entry*>& due, bool changedOnly, Responses& responses) const {
    return store_.Read([&](const DeviceData& data) {
      size_t bytes = 0;
      for (Entry* entry : due) {
        auto matches = Resolve(data.tree, list_.prefix(), entry->subscription->path());
        // A path that named nodes at the start may name none after a change.
        if (matches.ok()) {
          for (Match& match : *matches) {
            gnmi::SubscribeResponse response;
            gnmi::Notification& notification = *response.mutable_update();
            AppendLeafUpdates(data.tree, *match.node, match.path, encoding(), changedOnly ? entry->sent : 0, notification);
            if (notification.update_size() == 0) continue;
            notification.set_timestamp(nowNanos());
            setPrefix(notification);
            bytes += response.ByteSizeLong();
            if (bytes > rules_.maxAnswerBytes) return AnswerTooLarge(rules_.maxAnswerBytes);
            responses.push_back(std::move(response));
          }
        }
        if (changedOnly) appendDeletes(data.removals, *entry, responses);
        entry->sent = data.tree.Version();
      }
      return grpc::Status::OK;
    });
  }

  // ON_CHANGE updates from the store's change feed, read without the tree's
  // lock: per write, the nodes it removed on each subscription's branch, then
  // the leaves it set there. Subscriptions the feed cannot serve any more
  // are collected from the tree.
  grpc::Status collectChanges(const std::vector<Entry*>& due, Responses& responses) const {
    std::vector<Entry*> fromTree;
    size_t bytes = 0;
    for (Entry* entry : due) {
      auto changes = store_.ChangesSince(entry->sent);
      auto elems = RequestElems(list_.prefix(), entry->subscription->path());
      if (!changes.has_value() || !elems.ok()) {
        fromTree.push_back(entry);
        continue;
      }
      // One notification per node the subscription's path names, as from the
      // tree, over consecutive writes; a write's removals start a new one, so
      // they come after what was set before them and before what was set after.
      Responses round;
      const gnmi::Path* named = nullptr;
      for (const auto& set : *changes) {
        for (const gnmi::Path& path : set->removed) {
          if (!OnOneBranch(*elems, path)) continue;
          if (named != nullptr || round.empty()) round.emplace_back();
          named = nullptr;
          *round.back().mutable_update()->add_delete_() = path;
        }
        for (const ChangeSet::Leaf& leaf : set->leaves) {
          if (static_cast<size_t>(leaf.path.elem_size()) < elems->size() || !OnOneBranch(*elems, leaf.path)) continue;
          if (named == nullptr || !sameNode(*named, leaf.path, elems->size())) round.emplace_back();
          named = &leaf.path;
          appendLeaf(leaf, *round.back().mutable_update());
        }
        entry->sent = set->to;
      }
      for (gnmi::SubscribeResponse& response : round) {
        gnmi::Notification& notification = *response.mutable_update();
        notification.set_timestamp(nowNanos());
        setPrefix(notification);
        bytes += response.ByteSizeLong();
        if (bytes > rules_.maxAnswerBytes) return AnswerTooLarge(rules_.maxAnswerBytes);
        responses.push_back(std::move(response));
      }
    }
    return fromTree.empty() ? grpc::Status::OK : collect(fromTree, true, responses);
  }

  const gnmi::SubscriptionList& list() const { return list_; }

 private:
  gnmi::Encoding encoding() const { return static_cast<gnmi::Encoding>(list_.encoding()); }

  // The nodes removed on the subscription's branch since it last sent, as
  // one notification of deletes.
  void appendDeletes(const std::deque<yang::Removal>& log, const Entry& entry, Responses& responses) const {
    if (log.empty() || log.back().version <= entry.sent) return;
    auto elems = RequestElems(list_.prefix(), entry.subscription->path());
    if (!elems.ok()) return;
    gnmi::SubscribeResponse response;
    gnmi::Notification& notification = *response.mutable_update();
    for (auto deletion = log.rbegin(); deletion != log.rend() && deletion->version > entry.sent; ++deletion)
      if (OnOneBranch(*elems, deletion->path)) *notification.add_delete_() = deletion->path;
    if (notification.delete__size() == 0) return;
    std::reverse(notification.mutable_delete_()->begin(), notification.mutable_delete_()->end());
    notification.set_timestamp(nowNanos());
    setPrefix(notification);
    responses.push_back(std::move(response));
  }

  void appendLeaf(const ChangeSet::Leaf& leaf, gnmi::Notification& notification) const {
    gnmi::Update* update = notification.add_update();
    *update->mutable_path() = leaf.path;
    if (encoding() == gnmi::PROTO) *update->mutable_val() = leaf.proto;
    else if (encoding() == gnmi::JSON_IETF) update->mutable_val()->set_json_ietf_val(leaf.json);
    else update->mutable_val()->set_json_val(leaf.json);
  }

  // Whether two concrete paths share their first length elements.
  static bool sameNode(const gnmi::Path& a, const gnmi::Path& b, size_t length) {
    for (int i = 0; i < static_cast<int>(length); ++i)
      if (!SameElem(a.elem(i), b.elem(i))) return false;
    return true;
  }

  void setPrefix(gnmi::Notification& notification) const {
    if (list_.prefix().target().empty() && list_.prefix().origin().empty()) return;
    notification.mutable_prefix()->set_target(list_.prefix().target());
    notification.mutable_prefix()->set_origin(list_.prefix().origin());
  }

  const gnmi::SubscriptionList& list_;
  const Store& store_;
  const SubscribeRules& rules_;
};

grpc::Status cancelled() { return grpc::Status(grpc::StatusCode::CANCELLED, "subscription cancelled"); }

// Writes responses to one stream, each under the watchdog.
class Sender {
 public:
  Sender(grpc::ServerContext& context, SubscribeStream& stream, WriteWatchdog& watchdog)
      : context_(context), stream_(stream), watchdog_(watchdog) {}

  bool write(const gnmi::SubscribeResponse& response) {
    return watchdog_.Watch(context_, [&] { return stream_.Write(response); });
  }

  // The round's updates, or the status that ends the stream.
  grpc::Status round(const Subscriber& subscriber, const std::vector<Entry*>& due, bool changedOnly) {
    Responses responses;
    if (grpc::Status status = subscriber.collect(due, changedOnly, responses); !status.ok()) return status;
    return send(responses);
  }

  // The changes ON_CHANGE subscriptions are due, from the feed.
  grpc::Status changes(const Subscriber& subscriber, const std::vector<Entry*>& due) {
    if (due.empty()) return grpc::Status::OK;
    Responses responses;
    if (grpc::Status status = subscriber.collectChanges(due, responses); !status.ok()) return status;
    return send(responses);
  }

  grpc::Status send(const Responses& responses) {
    for (const auto& response : responses)
      if (!write(response)) return cancelled();
    return grpc::Status::OK;
  }

  bool sync() {
    gnmi::SubscribeResponse sync;
    sync.set_sync_response(true);
    return write(sync);
  }

 private:
  grpc::ServerContext& context_;
  SubscribeStream& stream_;
  WriteWatchdog& watchdog_;
};

grpc::Status poll(const Subscriber& subscriber, const std::vector<Entry*>& all, SubscribeStream& stream,
                  Sender& sender) {
  gnmi::SubscribeRequest request;
  while (stream.Read(&request)) {
    if (!request.has_poll()) return invalid("a POLL subscription takes only poll requests");
    if (grpc::Status status = sender.round(subscriber, all, false); !status.ok()) return status;
    if (!sender.sync()) return cancelled();
  }
  return grpc::Status::OK;
}

grpc::Status streamUpdates(grpc::ServerContext& context, const Subscriber& subscriber, std::vector<Entry>& entries,
                           Sender& sender, const Store& store) {
  uint64_t seen = 0;
  for (const Entry& entry : entries) seen = std::max(seen, entry.sent);
  Clock::time_point nextChanges = Clock::now();
  while (true) {
    Clock::time_point wake = Clock::now() + kCancelPoll;
    // Until the next ON_CHANGE round, or while changes wait for it, writes need not wake the stream.
    bool resting = Clock::now() < nextChanges;
    for (const Entry& entry : entries) {
      if (entry.mode == gnmi::SAMPLE) wake = std::min(wake, entry.nextSample);
      if (entry.heartbeat.count() > 0) wake = std::min(wake, entry.nextHeartbeat);
      resting = resting || (entry.mode == gnmi::ON_CHANGE && seen > entry.sent);
    }
    if (resting) wake = std::min(wake, nextChanges);
    seen = store.WaitForChange(resting ? UINT64_MAX : seen, wake);
    if (context.IsCancelled() || store.stopped()) return cancelled();

    Clock::time_point now = Clock::now();
    std::vector<Entry*> changed, full, onChange;
    for (Entry& entry : entries) {
      if (entry.heartbeat.count() > 0 && now >= entry.nextHeartbeat) {
        entry.nextHeartbeat = now + entry.heartbeat;
        if (entry.mode == gnmi::SAMPLE) entry.nextSample = now + entry.sample;
        full.push_back(&entry);
      } else if (entry.mode == gnmi::SAMPLE && now >= entry.nextSample) {
        entry.nextSample += entry.sample;
        if (entry.nextSample < now) entry.nextSample = now + entry.sample;
        (entry.subscription->suppress_redundant() ? changed : full).push_back(&entry);
      } else if (entry.mode == gnmi::ON_CHANGE && seen > entry.sent && now >= nextChanges) {
        onChange.push_back(&entry);
      }
    }
    if (!onChange.empty()) nextChanges = now + kChangeRound;
    if (grpc::Status status = sender.round(subscriber, full, false); !status.ok()) return status;
    if (grpc::Status status = sender.round(subscriber, changed, true); !status.ok()) return status;
    if (grpc::Status status = sender.changes(subscriber, onChange); !status.ok()) return status;
  }
}

}  // namespace

grpc::Status ServeSubscription(grpc::ServerContext& context, SubscribeStream& stream, const Store& store,
                               const Fault& fault, const SubscribeRules& rules) {
  gnmi::SubscribeRequest request;
  if (!stream.Read(&request)) return grpc::Status::OK;
  if (!request.has_subscribe()) return invalid("the first SubscribeRequest must hold a subscription list");
  Subscriber subscriber(request.subscribe(), store, rules);
  if (grpc::Status status = subscriber.check(); !status.ok()) return status;
  const gnmi::SubscriptionList& list = subscriber.list();

  std::vector<Entry> entries;
  Clock::time_point start = Clock::now();
  for (const gnmi::Subscription& subscription : list.subscription()) {
    Entry entry;
    entry.subscription = &subscription;
    entry.mode = subscription.mode() == gnmi::TARGET_DEFINED ? gnmi::ON_CHANGE : subscription.mode();
    entry.sample = interval(subscription.sample_interval(), kDefaultSample);
    entry.heartbeat = interval(subscription.heartbeat_interval(), Clock::duration::zero());
    entry.nextSample = start + entry.sample;
    entry.nextHeartbeat = start + entry.heartbeat;
    entries.push_back(entry);
  }
  std::vector<Entry*> all;
  for (Entry& entry : entries) all.push_back(&entry);

  // Listening before the initial updates, so the feed holds every write after them.
  std::optional<Store::Listening> listening;
  if (list.mode() == gnmi::SubscriptionList::STREAM &&
      std::any_of(entries.begin(), entries.end(), [](const Entry& entry) { return entry.mode == gnmi::ON_CHANGE; }))
    listening.emplace(store);

  Sender sender(context, stream, rules.watchdog);
  Responses initial;
  if (grpc::Status status = subscriber.collect(all, false, initial); !status.ok()) return status;
  if (list.updates_only()) initial.clear();
  for (const auto& response : initial)
    if (!sender.write(response)) return cancelled();
  if (fault.AfterInitialUpdates(stream)) return grpc::Status::OK;
  if (!sender.sync()) return cancelled();

  switch (list.mode()) {
    case gnmi::SubscriptionList::ONCE: return grpc::Status::OK;
    case gnmi::SubscriptionList::POLL: return poll(subscriber, all, stream, sender);
    default: return streamUpdates(context, subscriber, entries, sender, store);
  }
}

}  // namespace gnmitarget
