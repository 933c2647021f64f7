// The outputs' throughput on one core each: the Prometheus series kept up to
// date for 100,000 leaves (10,000 interfaces, 10 counters each) and the
// scrape of all of them; and updates published into JetStream, with
// acknowledgements, to a real nats-server (Debian's, started here on a free
// loopback port with a store of its own).

#include <benchmark/benchmark.h>
#include <prometheus/text_serializer.h>
#include <nats/nats.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cmd/gnmi/updateJson.h"
#include "generated/openconfig/yang.h"
#include "telemetry/jetStreamSink.h"
#include "telemetry/prometheusSink.h"
#include "tests/support/backgroundProcess.h"

namespace {

constexpr int kInterfaces = 10000;
constexpr const char* kCounters[] = {"in-octets", "in-pkts", "in-unicast-pkts", "in-discards", "in-errors",
                                     "out-octets", "out-pkts", "out-unicast-pkts", "out-discards", "out-errors"};

// One notification per interface, its ten counters at value.
std::vector<gnmi::Notification> counterNotifications(uint64_t value) {
  std::vector<gnmi::Notification> out(kInterfaces);
  for (int i = 0; i < kInterfaces; ++i) {
    gnmi::Notification& notification = out[static_cast<size_t>(i)];
    notification.set_timestamp(1'700'000'000'000'000'000 + static_cast<int64_t>(value));
    gnmi::Path& prefix = *notification.mutable_prefix();
    prefix.add_elem()->set_name("interfaces");
    gnmi::PathElem& interface = *prefix.add_elem();
    interface.set_name("interface");
    (*interface.mutable_key())["name"] = "Ethernet" + std::to_string(i + 1);
    prefix.add_elem()->set_name("state");
    prefix.add_elem()->set_name("counters");
    for (const char* counter : kCounters) {
      gnmi::Update& update = *notification.add_update();
      update.mutable_path()->add_elem()->set_name(counter);
      update.mutable_val()->set_uint_val(value);
    }
  }
  return out;
}

void feed(telemetry::Sink& sink, const std::vector<gnmi::Notification>& notifications,
          std::string_view target = "r1") {
  for (const gnmi::Notification& notification : notifications) {
    telemetry::ForEachUpdate(target, notification, [&](const telemetry::Update& update) { sink.Receive(update); });
  }
}

void BM_PrometheusUpdateAllSeries(benchmark::State& state) {
  openconfig::Init();
  telemetry::PrometheusSink sink(&openconfig::SchemaTree()->Root(), &openconfig::EnumTypes());
  const std::vector<gnmi::Notification> rounds[] = {counterNotifications(1000), counterNotifications(2000)};
  feed(sink, rounds[0]);
  size_t round = 1;
  for (auto _ : state) {
    feed(sink, rounds[round]);
    round ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kInterfaces * 10);
  state.counters["series"] = static_cast<double>(sink.seriesCount());
}
BENCHMARK(BM_PrometheusUpdateAllSeries)->Unit(benchmark::kMillisecond);

void BM_PrometheusScrapeAllSeries(benchmark::State& state) {
  openconfig::Init();
  telemetry::PrometheusSink sink(&openconfig::SchemaTree()->Root(), &openconfig::EnumTypes());
  feed(sink, counterNotifications(1000));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = prometheus::TextSerializer().Serialize(sink.Collect());
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["series"] = static_cast<double>(sink.seriesCount());
}
BENCHMARK(BM_PrometheusScrapeAllSeries)->Unit(benchmark::kMillisecond);

// Debian's nats-server with JetStream on a free loopback port, a store of
// its own under /tmp; stopped and removed with the object.
class BenchServer {
 public:
  BenchServer() {
    char folderTemplate[] = "/tmp/gnmi-bench-nats-XXXXXX";
    folder_ = ::mkdtemp(folderTemplate);
    const int port = testsupport::FreeLoopbackPort();
    url_ = "nats://127.0.0.1:" + std::to_string(port);
    std::ofstream(folder_ + "/nats.conf") << "listen: 127.0.0.1:" << port << "\njetstream { store_dir: \"" << folder_
                                          << "/store\" }\n";
    process_ = testsupport::BackgroundProcess({"/usr/sbin/nats-server", "-js", "-c", folder_ + "/nats.conf"},
                                              folder_ + "/log");
    ready_ = testsupport::WaitForPort(port, std::chrono::seconds(10));
  }
  ~BenchServer() {
    process_.Stop();
    std::filesystem::remove_all(folder_);
  }
  bool ready() const { return ready_; }
  const std::string& url() const { return url_; }

 private:
  std::string folder_, url_;
  testsupport::BackgroundProcess process_;
  bool ready_ = false;
};

// CPU time of every thread of this process so far.
double processCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Devices, each its own target, whose streams hand their updates over on
// threads of their own (several devices to a thread, as the transport's
// threads serve many streams); rounds of all 100,000 counters per iteration.
constexpr int kDevices = 64;
constexpr int kDeviceThreads = 8;
constexpr int kRounds = 4;

// A nats-server, and the sink publishing there into streams of its own;
// with the benchmark skipped (and no sink) when either could not be made.
struct Publishing {
  BenchServer server;
  telemetry::CollectorFigures figures;
  std::unique_ptr<telemetry::NatsConnection> nats;
  std::unique_ptr<telemetry::JetStreamSink> sink;

  Publishing(benchmark::State& state, int streams, int64_t maxInFlight) {
    if (!server.ready()) {
      state.SkipWithError("nats-server did not start");
      return;
    }
    auto connected = telemetry::NatsConnection::Connect({.url = server.url()}, figures);
    if (!connected.ok()) {
      state.SkipWithError(connected.error().message().c_str());
      return;
    }
    nats = std::move(*connected);
    // Each stream's buffer holds a whole iteration: what is measured is the rate NATS takes, none dropped.
    auto started = telemetry::JetStreamSink::Start(
        *nats, {.subjectPrefix = "bench", .streams = streams,
                 .bufferLimit = static_cast<size_t>(streams) * kRounds * kInterfaces * 10,
                 .maxInFlight = maxInFlight},
        probe::UpdateJson, figures);
    if (!started.ok()) {
      state.SkipWithError(started.error().message().c_str());
      return;
    }
    sink = std::move(*started);
  }
};

// 400,000 updates per iteration from 64 devices, timed until the last is
// acknowledged. Argument: how many streams (each on a connection of its own).
void BM_JetStreamPublishAcknowledged(benchmark::State& state) {
  Publishing publishing(state, static_cast<int>(state.range(0)), state.range(1));
  if (!publishing.sink) return;
  telemetry::JetStreamSink& sink = *publishing.sink;
  const std::vector<gnmi::Notification> all = counterNotifications(123456789);
  std::vector<std::vector<gnmi::Notification>> devices(kDevices);
  for (size_t i = 0; i < all.size(); ++i) devices[i % kDevices].push_back(all[i]);
  std::vector<std::string> targets;
  for (int d = 0; d < kDevices; ++d) targets.push_back(std::string(1, 'r').append(std::to_string(d)));
  const double cpuBefore = processCpuSeconds();
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kDeviceThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int round = 0; round < kRounds; ++round) {
          for (int d = t; d < kDevices; d += kDeviceThreads) {
            feed(sink, devices[static_cast<size_t>(d)], targets[static_cast<size_t>(d)]);
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    if (!sink.Drain(std::chrono::seconds(60))) state.SkipWithError("not acknowledged within 60 s");
  }
  const double updates = static_cast<double>(state.iterations() * kRounds * kInterfaces * 10);
  state.SetItemsProcessed(state.iterations() * kRounds * kInterfaces * 10);
  // This process only: the server is a child of its own.
  state.counters["client_cpu_us_per_update"] = (processCpuSeconds() - cpuBefore) * 1e6 / updates;
  state.counters["dropped"] = static_cast<double>(publishing.figures.dropped());
  state.counters["reconnects"] = static_cast<double>(publishing.figures.natsReconnects());
}
BENCHMARK(BM_JetStreamPublishAcknowledged)
    ->ArgNames({"streams", "window"})
    ->Args({1, 16384})
    ->Args({1, 4096})
    ->Args({4, 16384})
    ->Args({8, 16384})
    ->Args({16, 16384})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: messages of the sink's size, made once and published by the
// client library alone, with acknowledgements; what the server takes on
// this machine. Arguments: how many streams (each its own subjects), how
// many connections (each on a thread of its own), file (1) or memory (0)
// storage, with (1) or without (0) message ids, whether each connection
// keeps to one stream (0: connection i to stream i modulo streams) or
// spreads its messages over every stream in turn (1), and whether every
// message has a subject of its own (1), as every leaf of a device has, or
// ten in a row share one (0).
constexpr int kFloorMessages = 400000;  // enough for sixteen connections to run at full speed most of a turn
std::atomic<uint64_t> floorAcks{0};
void floorAck(jsCtx*, natsMsg* msg, jsPubAck* ack, jsPubAckErr*, void*) {
  if (ack != nullptr) ++floorAcks;
  natsMsg_Destroy(msg);
}

void BM_JetStreamClientLibraryFloor(benchmark::State& state) {
  const int streams = static_cast<int>(state.range(0)), connections = static_cast<int>(state.range(1));
  const bool file = state.range(2) != 0, ids = state.range(3) != 0, spread = state.range(4) != 0,
             distinct = state.range(5) != 0;
  BenchServer server;
  if (!server.ready()) {
    state.SkipWithError("nats-server did not start");
    return;
  }
  natsConnection* admin = nullptr;
  jsCtx* adminJs = nullptr;
  if (natsConnection_ConnectTo(&admin, server.url().c_str()) != NATS_OK ||
      natsConnection_JetStream(&adminJs, admin, nullptr) != NATS_OK) {
    state.SkipWithError("cannot reach nats-server");
    return;
  }
  for (int stream = 0; stream < streams; ++stream) {
    const std::string name = "FLOOR" + std::to_string(stream), subjects = "floor." + std::to_string(stream) + ".>";
    const char* subjectList[] = {subjects.c_str()};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = name.c_str();
    config.Subjects = subjectList;
    config.SubjectsLen = 1;
    config.Storage = file ? js_FileStorage : js_MemoryStorage;
    jsStreamInfo* info = nullptr;
    if (js_AddStream(&info, adminJs, &config, nullptr, nullptr) != NATS_OK) state.SkipWithError("cannot make a stream");
    jsStreamInfo_Destroy(info);
  }
  jsCtx_Destroy(adminJs);
  natsConnection_Destroy(admin);
  // One message body as the sink makes it, for its size.
  const std::vector<gnmi::Notification> one = counterNotifications(123456789);
  std::string body;
  telemetry::ForEachUpdate("r1", one[0], [&](const telemetry::Update& update) { body = probe::UpdateJson(update); });
  uint64_t round = 0;
  for (auto _ : state) {
    ++round;
    floorAcks = 0;
    std::vector<std::thread> lanes;
    for (int lane = 0; lane < connections; ++lane) {
      lanes.emplace_back([&, lane] {
        natsConnection* connection = nullptr;
        if (natsConnection_ConnectTo(&connection, server.url().c_str()) != NATS_OK) return;
        jsOptions options;
        jsOptions_Init(&options);
        options.PublishAsync.MaxPending = 16384;
        options.PublishAsync.AckHandler = floorAck;
        jsCtx* js = nullptr;
        natsConnection_JetStream(&js, connection, &options);
        const std::string prefix = spread ? "floor." : "floor." + std::to_string(lane % streams);
        for (int i = 0; i < kFloorMessages / connections; ++i) {
          const std::string subject = (spread ? prefix + std::to_string((lane + i) % streams) : prefix) + ".r" +
                                      std::to_string(lane) + ".interfaces.interface.Ethernet" +
                                      std::to_string(distinct ? i : i / 10) + ".state.counters.in-octets";
          natsMsg* msg = nullptr;
          natsMsg_Create(&msg, subject.c_str(), nullptr, body.data(), static_cast<int>(body.size()));
          if (ids) {
            // Unique over every iteration, as the sink's are: a repeated id would be a duplicate, not stored.
            const std::string id = std::to_string(round) + "-" + std::to_string(lane) + "-" + std::to_string(i);
            natsMsgHeader_Set(msg, "Nats-Msg-Id", id.c_str());
          }
          while (js_PublishMsgAsync(js, &msg, nullptr) != NATS_OK) {
          }
          natsMsg_Destroy(msg);
        }
        jsPubOptions wait;
        jsPubOptions_Init(&wait);
        wait.MaxWait = 60000;
        js_PublishAsyncComplete(js, &wait);
        jsCtx_Destroy(js);
        natsConnection_Destroy(connection);
      });
    }
    for (std::thread& lane : lanes) lane.join();
    if (floorAcks != static_cast<uint64_t>(kFloorMessages / connections * connections)) {
      state.SkipWithError("not every message acknowledged");
    }
  }
  state.SetItemsProcessed(state.iterations() * (kFloorMessages / connections * connections));
}
BENCHMARK(BM_JetStreamClientLibraryFloor)
    ->ArgNames({"streams", "connections", "file", "ids", "spread", "distinct"})
    ->Args({1, 1, 1, 1, 0, 1})
    ->Args({1, 1, 1, 1, 0, 0})
    ->Args({1, 4, 1, 1, 0, 1})
    ->Args({4, 4, 1, 1, 0, 1})
    ->Args({4, 4, 1, 1, 1, 1})
    ->Args({8, 8, 1, 1, 0, 1})
    ->Args({16, 16, 1, 1, 0, 1})
    ->Args({16, 16, 1, 1, 0, 0})
    ->Args({16, 16, 1, 0, 0, 1})
    ->Args({16, 16, 0, 1, 0, 1})
    ->Args({16, 16, 0, 0, 0, 1})
    ->Args({16, 16, 0, 0, 0, 0})
    ->Args({32, 32, 1, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
