#include "telemetry/collector.h"

#include <unistd.h>

#include <algorithm>
#include <functional>

#include "platform/base/uuid.h"

namespace telemetry {

namespace {

constexpr std::string_view kTargetPrefix = "target.";
constexpr std::string_view kMemberPrefix = "collector.";

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace

base::Result<std::unique_ptr<Collector>> Collector::Start(NatsConnection& nats, Options options,
                                                          std::vector<Target> targets, CollectorFigures& figures) {
  std::unique_ptr<Collector> collector(new Collector(nats, std::move(options), std::move(targets), figures));
  const Options& chosen = collector->options_;
  auto bucket = LeaseBucket::Open(nats, chosen.bucket, chosen.ttl, chosen.replicas);
  if (!bucket.ok()) return bucket.error();
  collector->bucket_ = std::move(*bucket);
  auto id = base::Uuid::NewRandom();
  if (!id.ok()) return id.error();
  collector->id_ = id->String();
  collector->memberKey_ = std::string(kMemberPrefix) + collector->id_;
  collector->thread_ = std::thread([raw = collector.get()] { raw->loop(); });
  return collector;
}

Collector::~Collector() { Stop(true); }

void Collector::Stop(bool release) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  // Without NATS each delete would wait for its timeout: the leases expire instead.
  release = release && nats_.connected();
  for (auto& [target, lease] : leases_) {
    stopStream(lease);
    if (release) bucket_->Delete(std::string(kTargetPrefix) + LeaseKeyPart(targets_[target].name));
    figures_.TargetReleased();
  }
  leases_.clear();
  if (release && memberRevision_ != 0) bucket_->Delete(memberKey_);
  healthy_ = false;
}

bool Collector::healthy() const { return healthy_; }

void Collector::loop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    lock.unlock();
    turn();
    lock.lock();
    // Four turns a TTL: a lease is renewed three times before it could expire.
    wake_.wait_for(lock, ttl() / 4, [&] { return stopping_; });
  }
}

void Collector::startStream(size_t target, Lease& lease) {
  auto [ctx, cancel] = base::Context::Background().WithCancel();
  lease.cancel = cancel;
  lease.stopped = std::make_shared<std::atomic<bool>>(false);
  lease.collecting = true;
  for (const auto& collect : targets_[target].streams) {
    lease.streams.emplace_back([this, ctx = ctx, stopped = lease.stopped, &collect] {
      for (bool first = true; !*stopped; first = false) {
        if (!first) figures_.StreamReconnected();
        collect(ctx);
        // Wait before trying the device again, unless told to stop.
        const auto until = std::chrono::steady_clock::now() + options_.retryWait;
        while (!*stopped && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      }
    });
  }
}

void Collector::stopStream(Lease& lease) {
  if (!lease.collecting) return;
  *lease.stopped = true;
  lease.cancel();
  for (std::thread& stream : lease.streams) stream.join();
  lease.streams.clear();
  lease.collecting = false;
}

void Collector::drop(size_t target, bool release) {
  auto found = leases_.find(target);
  if (found == leases_.end()) return;
  stopStream(found->second);
  if (release) bucket_->Delete(std::string(kTargetPrefix) + LeaseKeyPart(targets_[target].name));
  leases_.erase(found);
  figures_.TargetReleased();
}

void Collector::turn() {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  if (stopping_) return;
  // Without NATS nothing can be renewed: stop each stream before its lease
  // could expire and another collector take the target.
  if (!nats_.connected()) {
    healthy_ = false;
    for (auto& [target, lease] : leases_) {
      if (now - lease.renewed >= ttl() * 3 / 4) stopStream(lease);
    }
    return;
  }
  const std::string member = "{\"host\":\"" + hostName() + "\"}";
  std::optional<uint64_t> written = memberRevision_ == 0 ? bucket_->Create(memberKey_, member)
                                                         : bucket_->Update(memberKey_, member, memberRevision_);
  // Our entry expired while NATS was away: make it again.
  if (!written && memberRevision_ != 0) written = bucket_->Create(memberKey_, member);
  memberRevision_ = written.value_or(0);

  bool allRenewed = written.has_value();
  for (auto it = leases_.begin(); it != leases_.end();) {
    const std::string key = std::string(kTargetPrefix) + LeaseKeyPart(targets_[it->first].name);
    const auto sent = Clock::now();
    std::optional<uint64_t> renewed = bucket_->Update(key, id_, it->second.revision);
    if (!renewed) {
      // Taken by another (or expired) meanwhile: the target is theirs now.
      figures_.LeaseLost();
      const size_t target = it->first;
      ++it;
      drop(target, false);
      continue;
    }
    it->second.revision = *renewed;
    it->second.renewed = sent;
    figures_.LeaseRenewed();
    if (!it->second.collecting) startStream(it->first, it->second);
    ++it;
  }

  std::optional<std::vector<std::string>> members = bucket_->Keys(kMemberPrefix);
  if (!members) {
    healthy_ = false;
    return;
  }
  const size_t sharing = std::max<size_t>(members->size(), 1);
  const size_t share = (targets_.size() + sharing - 1) / sharing;
  // Beyond the share: let the last ones go at once, for the others to take.
  while (leases_.size() > share) drop(std::prev(leases_.end())->first, true);
  // Below it: try the targets in an order of this collector's own, so that
  // collectors starting together do not all race for the same ones.
  const size_t start = std::hash<std::string>{}(id_) % std::max<size_t>(targets_.size(), 1);
  for (size_t i = 0; i < targets_.size() && leases_.size() < share; ++i) {
    const size_t target = (start + i) % targets_.size();
    if (leases_.contains(target)) continue;
    const auto sent = Clock::now();
    std::optional<uint64_t> created =
        bucket_->Create(std::string(kTargetPrefix) + LeaseKeyPart(targets_[target].name), id_);
    if (!created) continue;
    Lease& lease = leases_[target];
    lease.revision = *created;
    lease.renewed = sent;
    figures_.TargetHeld();
    startStream(target, lease);
  }
  healthy_ = allRenewed;
}

}  // namespace telemetry
