/*
 * Keeps short-lived entries in a JetStream key-value bucket, with revisions guarding against
 * concurrent writers. Open binds or creates the bucket and settles the TTL before handing out the
 * object. A holder passes the revision from Create to Update, and each Update returns the one to
 * use next. LeaseKeyPart makes arbitrary text fit for use inside a key.
 */
#include "telemetry/leaseBucket.h"

#include <nats/nats.h>

namespace telemetry {

base::Result<std::unique_ptr<LeaseBucket>> LeaseBucket::Open(NatsConnection& nats, const std::string& bucket,
                                                             std::chrono::milliseconds ttl, int replicas) {
  // Owned from the start, so every early return below releases the handles obtained so far.
  std::unique_ptr<LeaseBucket> leases(new LeaseBucket());
  natsStatus s = natsConnection_JetStream(&leases->js_, nats.get(), nullptr);
  if (s != NATS_OK) return base::UnavailableError("nats: JetStream: " + NatsErrorText(s));
  // Binding is tried first and only a missing bucket is created; any other error falls through to
  // the check below.
  s = js_KeyValue(&leases->kv_, leases->js_, bucket.c_str());
  if (s == NATS_NOT_FOUND) {
    kvConfig config;
    kvConfig_Init(&config);
    config.Bucket = bucket.c_str();
    config.History = 1;
    config.TTL = std::chrono::duration_cast<std::chrono::nanoseconds>(ttl).count();  // the library's unit here
    config.StorageType = js_FileStorage;
    config.Replicas = replicas;
    s = js_CreateKeyValue(&leases->kv_, leases->js_, &config);
  }
  if (s != NATS_OK) return base::UnavailableError("nats: lease bucket " + bucket + ": " + NatsErrorText(s));
  kvStatus* status = nullptr;
  // The requested TTL stands in when the status cannot be read.
  leases->ttl_ = ttl;
  if (kvStore_Status(&status, leases->kv_) == NATS_OK) {
    leases->ttl_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(kvStatus_TTL(status)));
    kvStatus_Destroy(status);
  }
  // The cast above drops fractions of a millisecond, so a TTL under 1 ms also ends up here.
  if (leases->ttl_.count() <= 0) {
    return base::InvalidArgumentError("nats: lease bucket " + bucket + " has no TTL: its leases would never expire");
  }
  return leases;
}

LeaseBucket::~LeaseBucket() {
  // The store was obtained through the JetStream context, so it goes first.
  if (kv_ != nullptr) kvStore_Destroy(kv_);
  if (js_ != nullptr) jsCtx_Destroy(js_);
}

std::optional<uint64_t> LeaseBucket::Create(const std::string& key, std::string_view value) {
  uint64_t revision = 0;
  // An empty result covers every failure, so the caller cannot tell a held key from an unanswered
  // request.
  if (kvStore_Create(&revision, kv_, key.c_str(), value.data(), static_cast<int>(value.size())) != NATS_OK) {
    return std::nullopt;
  }
  return revision;
}

std::optional<uint64_t> LeaseBucket::Update(const std::string& key, std::string_view value, uint64_t revision) {
  uint64_t next = 0;
  // The server compares revision with the key's latest one; a write in between makes this fail
  // instead of overwriting it.
  if (kvStore_Update(&next, kv_, key.c_str(), value.data(), static_cast<int>(value.size()), revision) != NATS_OK) {
    return std::nullopt;
  }
  return next;
}

bool LeaseBucket::Delete(const std::string& key) { return kvStore_Delete(kv_, key.c_str()) == NATS_OK; }

std::optional<std::vector<std::string>> LeaseBucket::Keys(std::string_view prefix) {
  kvKeysList list{};
  const natsStatus s = kvStore_Keys(&list, kv_, nullptr);
  // A bucket without keys is an empty answer, not a failure.
  if (s == NATS_NOT_FOUND) return std::vector<std::string>();
  if (s != NATS_OK) return std::nullopt;
  std::vector<std::string> keys;
  for (int i = 0; i < list.Count; ++i) {
    std::string_view key = list.Keys[i];
    if (key.starts_with(prefix)) keys.emplace_back(key);
  }
  kvKeysList_Destroy(&list);
  return keys;
}

std::optional<std::string> LeaseBucket::Get(const std::string& key) {
  kvEntry* entry = nullptr;
  if (kvStore_Get(&entry, kv_, key.c_str()) != NATS_OK) return std::nullopt;
  // Copied by length before the entry that owns the bytes is destroyed; the value may hold zero
  // bytes.
  std::string value(static_cast<const char*>(kvEntry_Value(entry)), static_cast<size_t>(kvEntry_ValueLen(entry)));
  kvEntry_Destroy(entry);
  return value;
}

std::string LeaseKeyPart(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_';
    if (kept) {
      out += c;
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    // '=' is itself escaped, so different texts give different parts: eth0/1 becomes eth0=2F1 and
    // a=b becomes a=3Db.
    out += '=';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
  }
  return out;
}

}  // namespace telemetry
