#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "telemetry/natsConnection.h"

typedef struct __jsCtx jsCtx;
typedef struct __kvStore kvStore;

namespace telemetry {

// A JetStream key-value bucket whose entries live for the bucket's TTL after
// their last write: what collectors hold leases in. Every call is one
// request to NATS and may block up to its timeout; any thread may call.
class LeaseBucket {
 public:
  // Binds to bucket, creating it with ttl (one revision kept per key) and
  // replicas when absent. A bucket made before keeps its own TTL, which
  // ttl() reports.
  static base::Result<std::unique_ptr<LeaseBucket>> Open(NatsConnection& nats, const std::string& bucket,
                                                         std::chrono::milliseconds ttl, int replicas = 1);
  ~LeaseBucket();
  LeaseBucket(const LeaseBucket&) = delete;
  LeaseBucket& operator=(const LeaseBucket&) = delete;

  // The revision written, when key had no live value; none when another holds it.
  std::optional<uint64_t> Create(const std::string& key, std::string_view value);
  // The revision written, when key's latest revision is still revision.
  std::optional<uint64_t> Update(const std::string& key, std::string_view value, uint64_t revision);
  // Deletes key whatever holds it; false when NATS did not confirm.
  bool Delete(const std::string& key);
  // The live keys that begin with prefix; none when NATS did not answer.
  std::optional<std::vector<std::string>> Keys(std::string_view prefix);
  // The value of key, when it has a live one.
  std::optional<std::string> Get(const std::string& key);

  std::chrono::milliseconds ttl() const { return ttl_; }

 private:
  LeaseBucket() = default;
  jsCtx* js_ = nullptr;
  kvStore* kv_ = nullptr;
  std::chrono::milliseconds ttl_{0};
};

// text as a part of a key: letters, digits, '-' and '_' as they are, every
// other byte as "=XX" (a key may hold '=' but no blank, '*' or '>').
std::string LeaseKeyPart(std::string_view text);

}  // namespace telemetry
