/*
 * Runs real NATS and Prometheus servers as child processes and reads back what they hold. A
 * server's constructor picks its port and writes its configuration into a freshly emptied folder;
 * Start then launches the process and waits until it responds, so a second Start meets the same
 * port and files. NatsCluster builds on three NatsServer objects and adds a wait for JetStream
 * itself. The functions that read or delete streams open a connection of their own for each call
 * and report failure through an empty or false result.
 */
#include "tests/telemetry/servers.h"

#include <gtest/gtest.h>
#include <nats/nats.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace telemetrytest {

using namespace std::chrono_literals;

namespace {

// Emptied first, so that no store or log of an earlier run is picked up. Two servers alive at once
// therefore need different names.
std::string freshFolder(const std::string& name) {
  const std::string folder = ::testing::TempDir() + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace

// The call after the loop catches a condition that came true during the last sleep, and makes done
// run at least once even with a limit of zero. A slow done is not interrupted, so the limit can be
// overrun.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

// configFile_ is made from folder_, which works because the class declares folder_ first.
NatsServer::NatsServer(const std::string& name, const std::string& config)
    : folder_(freshFolder(name)),
      configFile_(folder_ + "/nats.conf"),
      port_(testsupport::FreeLoopbackPort()) {
  // config follows the two settings written here, so it has to be complete top-level
  // configuration. The temporary stream closes the file at the end of the statement, before Start
  // can read it.
  std::ofstream(configFile_) << "listen: 127.0.0.1:" << port_ << "\n"
                             << "jetstream { store_dir: \"" << folder_ << "/store\" }\n"
                             << config;
}

bool NatsServer::Start() {
  // An open port is all this waits for. In a cluster JetStream may still lack a leader then, which
  // NatsCluster::Start checks for itself.
  process_ = testsupport::BackgroundProcess({"/usr/sbin/nats-server", "-js", "-c", configFile_}, folder_ + "/log");
  return testsupport::WaitForPort(port_, 10s);
}

NatsCluster::NatsCluster(const std::string& name) : name_(name) {
  // All route ports are chosen before any configuration is written, because each server's routes
  // name the other two: server 1 lists those of 0 and 2.
  std::vector<int> routePorts;
  for (int i = 0; i < 3; ++i) routePorts.push_back(testsupport::FreeLoopbackPort());
  for (int i = 0; i < 3; ++i) {
    std::string routes;
    for (int j = 0; j < 3; ++j) {
      if (j != i) routes += " \"nats-route://127.0.0.1:" + std::to_string(routePorts[static_cast<size_t>(j)]) + "\",";
    }
    // The server_name has the form that named() compares with, so a leader reported by ReadStream
    // can be looked up there.
    const std::string config = "server_name: " + name + "-" + std::to_string(i) + "\ncluster { name: " + name +
                               ", listen: 127.0.0.1:" + std::to_string(routePorts[static_cast<size_t>(i)]) +
                               ", routes: [" + routes + " ] }\n";
    servers_.push_back(std::make_unique<NatsServer>(name + "-" + std::to_string(i), config));
  }
}

bool NatsCluster::Start() {
  // All at once: each then finds the others' routes at its first try.
  std::atomic<int> started{0};
  std::vector<std::thread> starting;
  // Here server refers to the element in servers_, not to a copy made by the loop, so the thread
  // may go on using it after the iteration.
  for (auto& server : servers_) starting.emplace_back([&] { started += server->Start() ? 1 : 0; });
  for (std::thread& thread : starting) thread.join();
  if (started != 3) return false;
  natsConnection* connection = nullptr;
  if (natsConnection_ConnectTo(&connection, urls().c_str()) != NATS_OK) return false;
  jsCtx* js = nullptr;
  // Ready once a stream kept on all three can be made: the cluster has a
  // leader, and it knows each server's JetStream.
  auto answers = [&] {
    const char* subjects[] = {"ready.>"};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = "READY";
    config.Subjects = subjects;
    config.SubjectsLen = 1;
    config.Replicas = 3;
    jsStreamInfo* info = nullptr;
    if (js_AddStream(&info, js, &config, nullptr, nullptr) != NATS_OK) return false;
    jsStreamInfo_Destroy(info);
    return js_DeleteStream(js, "READY", nullptr, nullptr) == NATS_OK;
  };
  // Asked often, each time briefly: a request before the cluster has a leader goes unanswered.
  jsOptions options;
  jsOptions_Init(&options);
  // In milliseconds. The calls in answers pass no options of their own and take this wait from the
  // context.
  options.Wait = 200;
  // answers uses js, so the context has to be made before Eventually first calls it; the && keeps
  // that order.
  const bool ready = natsConnection_JetStream(&js, connection, &options) == NATS_OK && Eventually(answers, 20s);
  if (js != nullptr) jsCtx_Destroy(js);
  natsConnection_Destroy(connection);
  return ready;
}

// A name of no server gives null, as does the empty leader that ReadStream returns when none is
// known.
NatsServer* NatsCluster::named(const std::string& name) {
  for (size_t i = 0; i < servers_.size(); ++i) {
    if (name == name_ + "-" + std::to_string(i)) return servers_[i].get();
  }
  return nullptr;
}

std::string NatsCluster::urls() const {
  std::string urls;
  for (const auto& server : servers_) {
    if (!urls.empty()) urls += ',';
    urls += server->url();
  }
  return urls;
}

// An unreachable server and a missing stream look the same to the caller: found stays false and
// the counts stay zero.
StreamContent ReadStream(const std::string& url, const std::string& stream, bool bodies,
                         const std::string& subjectsFilter) {
  StreamContent content;
  natsConnection* connection = nullptr;
  if (natsConnection_ConnectTo(&connection, url.c_str()) != NATS_OK) return content;
  jsCtx* js = nullptr;
  jsStreamInfo* info = nullptr;
  jsOptions options;
  jsOptions_Init(&options);
  // The server lists counts per subject only when asked with a filter; without one perSubject
  // stays empty.
  if (!subjectsFilter.empty()) options.Stream.Info.SubjectsFilter = subjectsFilter.c_str();
  if (natsConnection_JetStream(&js, connection, nullptr) == NATS_OK &&
      js_GetStreamInfo(&info, js, stream.c_str(), &options, nullptr) == NATS_OK) {
    content.found = true;
    content.messages = info->State.Msgs;
    content.firstSeq = info->State.FirstSeq;
    content.lastSeq = info->State.LastSeq;
    // A server outside a cluster reports no cluster information, which leaves leader empty.
    if (info->Cluster != nullptr && info->Cluster->Leader != nullptr) content.leader = info->Cluster->Leader;
    for (int i = 0; info->State.Subjects != nullptr && i < info->State.Subjects->Count; ++i) {
      content.perSubject[info->State.Subjects->List[i].Subject] = info->State.Subjects->List[i].Msgs;
    }
    jsStreamInfo_Destroy(info);
    // Walks sequence numbers, not a count, since deleted messages leave gaps: with 5 to 9 and 7
    // gone, the read of 7 fails, is skipped, and four messages result. Subjects and bodies are
    // added together, so one index fits both.
    for (uint64_t seq = content.firstSeq; bodies && content.messages > 0 && seq <= content.lastSeq; ++seq) {
      natsMsg* msg = nullptr;
      if (js_GetMsg(&msg, js, stream.c_str(), seq, nullptr, nullptr) != NATS_OK) continue;
      content.subjects.emplace_back(natsMsg_GetSubject(msg));
      content.bodies.emplace_back(natsMsg_GetData(msg), static_cast<size_t>(natsMsg_GetDataLength(msg)));
      natsMsg_Destroy(msg);
    }
  }
  if (js != nullptr) jsCtx_Destroy(js);
  natsConnection_Destroy(connection);
  return content;
}

namespace {

// Calls use with a JetStream context on a connection of its own to url.
template <typename Use>
void withJetStream(const std::string& url, Use use) {
  natsConnection* connection = nullptr;
  if (natsConnection_ConnectTo(&connection, url.c_str()) != NATS_OK) return;
  jsCtx* js = nullptr;
  if (natsConnection_JetStream(&js, connection, nullptr) == NATS_OK) {
    use(js);
    jsCtx_Destroy(js);
  }
  natsConnection_Destroy(connection);
}

}  // namespace

std::vector<std::string> StreamsHolding(const std::string& url, const std::string& filter) {
  std::vector<std::string> names;
  withJetStream(url, [&](jsCtx* js) {
    jsOptions options;
    jsOptions_Init(&options);
    options.Stream.Info.SubjectsFilter = filter.c_str();
    jsStreamNamesList* list = nullptr;
    // This return leaves only the lambda: withJetStream still destroys the context and the
    // connection, and names stays empty.
    if (js_StreamNames(&list, js, &options, nullptr) != NATS_OK) return;
    for (int i = 0; i < list->Count; ++i) names.emplace_back(list->List[i]);
    jsStreamNamesList_Destroy(list);
  });
  return names;
}

bool DeleteStream(const std::string& url, const std::string& stream) {
  bool deleted = false;
  withJetStream(url, [&](jsCtx* js) { deleted = js_DeleteStream(js, stream.c_str(), nullptr, nullptr) == NATS_OK; });
  return deleted;
}

PrometheusServer::PrometheusServer(const std::string& name, int scrapedPort)
    : folder_(freshFolder(name)), port_(testsupport::FreeLoopbackPort()) {
  // Prometheus refuses a scrape timeout longer than the interval, so the two values are changed
  // together.
  std::ofstream(folder_ + "/prometheus.yml") << "global:\n"
                                             << "  scrape_interval: 100ms\n"
                                             << "  scrape_timeout: 100ms\n"
                                             << "scrape_configs:\n"
                                             << "  - job_name: gnmi\n"
                                             << "    static_configs:\n"
                                             << "      - targets: ['127.0.0.1:" << scrapedPort << "']\n";
}

bool PrometheusServer::Start() {
  process_ = testsupport::BackgroundProcess(
      {"/usr/bin/prometheus", "--config.file=" + folder_ + "/prometheus.yml", "--storage.tsdb.path=" + folder_ + "/data",
       "--web.listen-address=127.0.0.1:" + std::to_string(port_)},
      folder_ + "/log");
  // The open port is not enough here: the ready endpoint answers 200 only once Prometheus can
  // serve queries.
  return Eventually([&] { return testsupport::HttpGet(port_, "/-/ready").status == 200; }, 15s);
}

std::string PrometheusServer::Query(const std::string& query) {
  return testsupport::HttpGet(port_, "/api/v1/query?query=" + query).body;
}

}  // namespace telemetrytest
