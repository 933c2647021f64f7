// A device that answers with one large message, for the peak memory of whole
// gnmi runs against it (scripts/run-answer-memory):
//   gnmi-answer-server subscribe-value MIB    one update whose string value is MIB MiB, then a sync response
//   gnmi-answer-server subscribe-updates N    one notification of N updates, then a sync response
//   gnmi-answer-server set-results N          a SetResponse of N results, the first for
//                                             /interfaces/interface[name=Ethernet0]/config/mtu
// Prints "listening on ADDRESS BYTES" (127.0.0.1, a free port; the size of
// its largest message) and serves until standard input ends.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>

#include "platform/gnmi/gnmi.pb.h"
#include "tests/hostile/rawTarget.h"

namespace {

gnmi::Path interfacePath(size_t i, std::string_view container, std::string_view leaf) {
  gnmi::Path path;
  path.add_elem()->set_name("interfaces");
  gnmi::PathElem& list = *path.add_elem();
  list.set_name("interface");
  (*list.mutable_key())["name"] = "Ethernet" + std::to_string(i);
  for (std::string_view name : {container, leaf}) path.add_elem()->set_name(std::string(name));
  return path;
}

std::string synced() {
  gnmi::SubscribeResponse sync;
  sync.set_sync_response(true);
  return sync.SerializeAsString();
}

// One notification's encoding as a SubscribeResponse: the update field around it.
std::string updateResponse(const std::string& notification) {
  gnmi::SubscribeResponse empty;
  empty.mutable_update();
  std::string bytes = empty.SerializeAsString();  // the tag and a zero length
  bytes.pop_back();
  for (size_t length = notification.size(); ; length >>= 7) {  // the length as a varint
    if (length < 0x80) {
      bytes.push_back(static_cast<char>(length));
      break;
    }
    bytes.push_back(static_cast<char>(0x80 | (length & 0x7f)));
  }
  return bytes + notification;
}

// Updates of a notification concatenate: a block of 1,000 is made once and repeated.
std::string manyUpdates(size_t count) {
  constexpr size_t kBlock = 1000;
  gnmi::Notification block;
  for (size_t i = 0; i < kBlock; ++i) {
    gnmi::Update& update = *block.add_update();
    *update.mutable_path() = interfacePath(i, "state", "name");
    update.mutable_val()->set_string_val("Ethernet" + std::to_string(i));
  }
  const std::string blockBytes = block.SerializeAsString();
  gnmi::Notification head;
  head.set_timestamp(1);
  std::string notification = head.SerializeAsString();
  notification.reserve(notification.size() + blockBytes.size() * (count / kBlock));
  for (size_t done = 0; done < count; done += kBlock) notification += blockBytes;
  return updateResponse(notification);
}

hostile::Script scriptFor(std::string_view kind, size_t n) {
  if (kind == "subscribe-value") {
    gnmi::SubscribeResponse response;
    gnmi::Update& update = *response.mutable_update()->add_update();
    *update.mutable_path() = interfacePath(0, "state", "description");
    update.mutable_val()->set_string_val(std::string(n << 20, 'x'));
    return {.messages = {response.SerializeAsString(), synced()}, .end = hostile::Script::End::kStall,
            .method = "Subscribe"};
  }
  if (kind == "subscribe-updates") {
    return {.messages = {manyUpdates(n), synced()}, .end = hostile::Script::End::kStall, .method = "Subscribe"};
  }
  if (kind == "set-results") {
    gnmi::SetResponse response;
    response.set_timestamp(1);
    for (size_t i = 0; i < n; ++i) {
      gnmi::UpdateResult& result = *response.add_response();
      result.set_op(gnmi::UpdateResult::UPDATE);
      *result.mutable_path() = interfacePath(i, "config", "mtu");  // the first acknowledges the run's update
    }
    return {.messages = {response.SerializeAsString()}, .method = "Set"};
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gnmi-answer-server subscribe-value MIB | subscribe-updates N | set-results N\n");
    return 2;
  }
  hostile::Script script = scriptFor(argv[1], std::stoul(argv[2]));
  if (script.messages.empty()) {
    std::fprintf(stderr, "gnmi-answer-server: unknown answer %s\n", argv[1]);
    return 2;
  }
  size_t largest = 0;
  for (const std::string& message : script.messages) largest = std::max(largest, message.size());
  hostile::RawTarget target(std::move(script));
  if (target.address().empty()) return 1;
  std::cout << "listening on " << target.address() << " " << largest << std::endl;
  for (std::string line; std::getline(std::cin, line);) {
  }
  return 0;
}
