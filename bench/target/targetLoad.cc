// gnmi-target-load: drives a running gnmi-target (started with --interfaces N)
// and prints what one scenario took, as one JSON object on standard output.
//   gnmi-target-load ADDRESS creates COUNT     one Set creating COUNT entries
//   gnmi-target-load ADDRESS updates COUNT N   one Set of COUNT updates over
//       Ethernet1..N, and the longest of one-leaf Gets sent while it runs
//   gnmi-target-load ADDRESS setters S SECONDS   S threads setting one leaf
//       each, as fast as answered
//   gnmi-target-load ADDRESS subscribers K SECONDS   K ON_CHANGE subscribers
//       reading /interfaces
// Each setter and subscriber has a connection of its own.
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/gnmi/client.h"

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

gnmi::Path interfacePath(const std::string& name, const std::string& leaf) {
  gnmi::Path path;
  path.add_elem()->set_name("interfaces");
  gnmi::PathElem* entry = path.add_elem();
  entry->set_name("interface");
  (*entry->mutable_key())["name"] = name;
  path.add_elem()->set_name("config");
  path.add_elem()->set_name(leaf);
  return path;
}

void addUpdate(gnmi::SetRequest& request, const std::string& name, uint64_t mtu) {
  gnmi::Update* update = request.add_update();
  *update->mutable_path() = interfacePath(name, "mtu");
  update->mutable_val()->set_uint_val(mtu);
}

// A client of its own connection, as separate devices' managers would be.
std::unique_ptr<gnmi::Client> newClient(const std::string& address) {
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  return std::make_unique<gnmi::Client>(grpc::CreateCustomChannel(address, grpc::InsecureChannelCredentials(), args));
}

base::Context withTimeout(int seconds) { return base::Context::Background().WithTimeout(std::chrono::seconds(seconds)); }

int creates(gnmi::Client& client, int count) {
  gnmi::SetRequest request;
  for (int i = 0; i < count; ++i) addUpdate(request, "New" + std::to_string(i), 1500);
  auto start = Clock::now();
  auto answer = client.Set(withTimeout(600), request);
  double took = millisSince(start);
  if (!answer.ok()) return std::fprintf(stderr, "set: %s\n", answer.error().message().c_str()), 1;
  std::printf("{\"scenario\":\"creates\",\"count\":%d,\"set_ms\":%.1f}\n", count, took);
  return 0;
}

int updates(gnmi::Client& client, int count, int interfaces) {
  gnmi::SetRequest request;
  for (int i = 0; i < count; ++i) addUpdate(request, "Ethernet" + std::to_string(1 + i * (interfaces / count)), 9000);
  gnmi::GetRequest get;
  *get.add_path() = interfacePath("Ethernet" + std::to_string(interfaces), "mtu");
  get.set_encoding(gnmi::PROTO);
  double setTook = 0, getLongest = 0;
  bool setOk = false, getOk = true;
  std::atomic<bool> setDone{false};
  auto start = Clock::now();
  std::thread setter([&] {
    setOk = client.Set(withTimeout(600), request).ok();
    setTook = millisSince(start);
    setDone = true;
  });
  // One-leaf Gets one after another while the Set runs: the longest is how
  // long the Set kept readers out.
  while (!setDone.load()) {
    auto getStart = Clock::now();
    getOk = getOk && client.Get(withTimeout(600), get).ok();
    getLongest = std::max(getLongest, millisSince(getStart));
  }
  setter.join();
  if (!setOk || !getOk) return std::fprintf(stderr, "set or get failed\n"), 1;
  double getTook = getLongest;
  std::printf("{\"scenario\":\"updates\",\"count\":%d,\"set_ms\":%.1f,\"concurrent_get_ms\":%.1f}\n", count, setTook,
              getTook);
  return 0;
}

// K ON_CHANGE subscribers of /interfaces, each on a connection of its own,
// reading for SECONDS; "ready" on standard output once all are streaming.
int subscribers(const std::string& address, int count, int seconds) {
  std::vector<std::unique_ptr<gnmi::Client>> clients;
  std::vector<std::unique_ptr<gnmi::SubscribeStream>> streams;
  base::Context streamCtx = base::Context::Background();
  for (int i = 0; i < count; ++i) {
    clients.push_back(newClient(address));
    auto stream = clients.back()->Subscribe(streamCtx);
    if (!stream.ok()) return std::fprintf(stderr, "subscribe: %s\n", stream.error().message().c_str()), 1;
    gnmi::SubscribeRequest subscribe;
    subscribe.mutable_subscribe()->set_encoding(gnmi::PROTO);
    gnmi::Subscription* subscription = subscribe.mutable_subscribe()->add_subscription();
    subscription->mutable_path()->add_elem()->set_name("interfaces");
    subscription->set_mode(gnmi::ON_CHANGE);
    if (base::Error err = (*stream)->Write(subscribe); err) return std::fprintf(stderr, "subscribe write\n"), 1;
    while (true) {
      auto response = (*stream)->Read();
      if (!response.ok() || *response == nullptr) return std::fprintf(stderr, "subscribe read\n"), 1;
      if ((*response)->sync_response()) break;
    }
    streams.push_back(std::move(*stream));
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::atomic<uint64_t> notifications{0}, updates{0};
  std::vector<std::thread> readers;
  for (auto& stream : streams)
    readers.emplace_back([&, s = stream.get()] {
      while (true) {
        auto response = s->Read();
        if (!response.ok() || *response == nullptr) return;
        ++notifications;
        updates += static_cast<uint64_t>((*response)->update().update_size());
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  for (auto& stream : streams) stream->Cancel();
  for (auto& thread : readers) thread.join();
  std::printf("{\"scenario\":\"subscribers\",\"subscribers\":%d,\"notifications\":%llu,\"updates\":%llu}\n", count,
              static_cast<unsigned long long>(notifications.load()), static_cast<unsigned long long>(updates.load()));
  return 0;
}

// S threads, each on a connection of its own, setting one leaf of its own
// interface as fast as answered, for SECONDS.
int setters(const std::string& address, int count, int seconds) {
  std::vector<std::unique_ptr<gnmi::Client>> clients;
  for (int i = 0; i < count; ++i) clients.push_back(newClient(address));
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(count));
  std::vector<std::thread> threads;
  auto start = Clock::now();
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      for (uint64_t n = 0; !stop.load(); ++n) {
        gnmi::SetRequest request;
        addUpdate(request, "Ethernet" + std::to_string(i + 1), 1000 + n % 8000);
        auto sent = Clock::now();
        if (!clients[static_cast<size_t>(i)]->Set(withTimeout(60), request).ok()) return;
        latencies[static_cast<size_t>(i)].push_back(millisSince(sent));
      }
    });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  stop = true;
  for (auto& thread : threads) thread.join();
  double elapsed = millisSince(start) / 1000;
  std::vector<double> all;
  for (const auto& each : latencies) all.insert(all.end(), each.begin(), each.end());
  if (all.empty()) return std::fprintf(stderr, "no Set succeeded\n"), 1;
  std::sort(all.begin(), all.end());
  std::printf("{\"scenario\":\"setters\",\"setters\":%d,\"sets_per_s\":%.0f,\"p50_ms\":%.2f,\"p99_ms\":%.2f}\n", count,
              static_cast<double>(all.size()) / elapsed, all[all.size() / 2], all[all.size() * 99 / 100]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto number = [&](size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : 0; };
  if (args.size() < 3) return std::fprintf(stderr, "usage: gnmi-target-load ADDRESS SCENARIO ARGS...\n"), 2;
  std::unique_ptr<gnmi::Client> client = newClient(args[0]);
  if (args[1] == "creates") return creates(*client, number(2));
  if (args[1] == "updates" && args.size() >= 4) return updates(*client, number(2), number(3));
  if (args[1] == "setters" && args.size() >= 4) return setters(args[0], number(2), number(3));
  if (args[1] == "subscribers" && args.size() >= 4) return subscribers(args[0], number(2), number(3));
  return std::fprintf(stderr, "unknown scenario %s\n", args[1].c_str()), 2;
}
