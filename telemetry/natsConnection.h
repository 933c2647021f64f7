#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <string>

#include "platform/base/result.h"
#include "telemetry/collectorFigures.h"

typedef struct __natsConnection natsConnection;

namespace telemetry {

// Where NATS is and how to prove who we are. Secrets are held already (read
// from their files by the command's option rules); file paths are the staged
// copies the library opens at every connection.
struct NatsSettings {
  std::string url = "nats://127.0.0.1:4222";  // nats://HOST:PORT or tls://HOST:PORT, a comma list for a cluster
  std::string user, password;                // user and password
  std::string token;                         // or a token
  std::string credentialsFile;               // or a credentials file (JWT and NKey seed)
  bool tls = false;                          // also implied by tls:// and by caFile or certFile
  std::string caFile, certFile, keyFile;     // PEM; no caFile: the system's roots
  std::string name = "gnmi";                 // the client name servers show
  std::chrono::milliseconds reconnectWait{250};
};

// A connection to NATS that reconnects by itself, without end, after a loss.
// The first connection must succeed. Any thread may use it.
class NatsConnection {
 public:
  // Unavailable when no server answers; InvalidArgument for settings the
  // library refuses (a credentials or PEM file it cannot read).
  static base::Result<std::unique_ptr<NatsConnection>> Connect(const NatsSettings& settings,
                                                               CollectorFigures& figures);
  ~NatsConnection();
  NatsConnection(const NatsConnection&) = delete;
  NatsConnection& operator=(const NatsConnection&) = delete;

  natsConnection* get() const { return connection_; }
  bool connected() const { return connected_; }
  // What it was made with: another connection to the same servers takes them.
  const NatsSettings& settings() const { return settings_; }

 private:
  NatsConnection(const NatsSettings& settings, CollectorFigures& figures) : settings_(settings), figures_(figures) {}
  static void disconnected(natsConnection*, void* self);
  static void reconnected(natsConnection*, void* self);
  static void closed(natsConnection*, void* self);

  const NatsSettings settings_;
  CollectorFigures& figures_;
  natsConnection* connection_ = nullptr;
  std::atomic<bool> connected_{false};
  // The library calls back on a thread of its own, also after Close: the
  // closed callback comes last, and the connection waits for it before it goes.
  std::mutex closeMutex_;
  std::condition_variable closedCv_;
  bool closed_ = false;
};

// A NATS status as an error message: "TEXT (last error: DETAIL)".
std::string NatsErrorText(int status);

}  // namespace telemetry
