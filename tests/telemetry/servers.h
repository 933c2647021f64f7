#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/backgroundProcess.h"
#include "tests/support/httpGet.h"

namespace telemetrytest {

// Debian's nats-server with JetStream on a free loopback port, its store in
// a folder of its own under the test's scratch folder. Stop and Start again
// keep the port and the store, as a restarted server would.
class NatsServer {
 public:
  // config: extra configuration text (authorization, ...), "" for none.
  explicit NatsServer(const std::string& name, const std::string& config = "");
  bool Start();
  void Stop() { process_.Stop(); }
  void Kill() { process_.Kill(); }
  int port() const { return port_; }
  std::string url() const { return "nats://127.0.0.1:" + std::to_string(port_); }

 private:
  std::string folder_, configFile_;
  int port_;
  testsupport::BackgroundProcess process_;
};

// Three of them routed into one JetStream cluster named name, each server
// (name-0, name-1, name-2) with its own store.
class NatsCluster {
 public:
  explicit NatsCluster(const std::string& name);
  // Every server, and JetStream ready to keep a stream on all three.
  bool Start();
  NatsServer& server(size_t i) { return *servers_[i]; }
  // The server of a name the cluster gives it, or none.
  NatsServer* named(const std::string& name);
  std::string urls() const;  // every server's, comma-separated

 private:
  std::string name_;
  std::vector<std::unique_ptr<NatsServer>> servers_;
};

// What a stream holds, read with the client library: its state, with
// bodies each message from the first sequence to the last, in order, and
// with a subjects filter ("fleet.>") how many messages each subject it
// matches holds.
struct StreamContent {
  bool found = false;
  uint64_t messages = 0, firstSeq = 0, lastSeq = 0;
  std::vector<std::string> subjects, bodies;
  std::map<std::string, uint64_t> perSubject;
  std::string leader;  // in a cluster, the server leading the stream
};
StreamContent ReadStream(const std::string& url, const std::string& stream, bool bodies,
                         const std::string& subjectsFilter = "");

// The streams holding subjects that match filter, as the server names them
// to any consumer ($JS.API.STREAM.NAMES); empty when none or unreachable.
std::vector<std::string> StreamsHolding(const std::string& url, const std::string& filter);
bool DeleteStream(const std::string& url, const std::string& stream);

// Debian's prometheus scraping one target every 100 ms, on a free loopback
// port with its own storage.
class PrometheusServer {
 public:
  PrometheusServer(const std::string& name, int scrapedPort);
  bool Start();
  // GET /api/v1/query?query=QUERY (QUERY already URL-safe): the JSON answer.
  std::string Query(const std::string& query);

 private:
  std::string folder_;
  int port_;
  testsupport::BackgroundProcess process_;
};

// Calls done until it is true or limit has passed; its last answer.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace telemetrytest
