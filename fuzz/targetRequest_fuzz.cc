// gnmi-target's request handling on a loaded tree: the input is a serialized
// gnmi::SetRequest, checked and applied to the example device through the
// store as the Set RPC does it; its paths (prefix joined) are then asked as
// Get paths and subscription paths. The first byte picks the device: even the
// example device, odd three generated interfaces. The oracles:
// - what the check accepted the tree takes: applying never fails;
// - an applied Set leaves a tree whose text the catalogue loads back into
//   the same text;
// - the change feed's copies equal the leaves at their paths.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/yang/dataEncode.h"
#include "tools/gnmi-target/catalogue.h"
#include "tools/gnmi-target/encode.h"
#include "tools/gnmi-target/encodings.h"
#include "tools/gnmi-target/exampleDevice.h"
#include "tools/gnmi-target/paths.h"
#include "tools/gnmi-target/setRequest.h"
#include "tools/gnmi-target/store.h"

namespace {

using namespace gnmitarget;

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail.substr(0, 2000).c_str());
  std::abort();
}

// What a Get and a subscription's initial updates answer for path.
void askFor(const yang::DataTree& tree, const gnmi::Path& prefix, const gnmi::Path& path) {
  auto matches = Resolve(tree, prefix, path);
  if (!matches.ok()) return;
  for (Match& match : *matches) {
    gnmi::Notification subscribed;
    AppendLeafUpdates(tree, *match.node, match.path, gnmi::PROTO, 0, subscribed);
    for (gnmi::Encoding encoding : {gnmi::PROTO, gnmi::JSON, gnmi::JSON_IETF}) {
      gnmi::Notification answer;
      AppendMatchUpdates(tree, Match{match}, encoding, answer);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
  Catalogue();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  gnmi::SetRequest request;
  if (!request.ParseFromArray(data + 1, static_cast<int>(size - 1))) return 0;
  Store store((data[0] & 1) == 0 ? ExampleDevice() : GeneratedDevice(3));
  Store::Listening listening(store);
  auto encodings = Encodings::Parse({});
  if (!encodings.ok()) fail("encodings", encodings.error().message());

  auto checked = CheckedSet::Check(request, *encodings);
  if (checked.ok()) {
    std::string after;
    uint64_t version = 0;
    store.Write([&](yang::DataTree& tree, Written& written) {
      version = tree.Version();
      auto applied = checked->Apply(tree, written);
      if (!applied.ok()) fail("the tree refused a checked Set", applied.error().message());
      after = yang::EncodeJsonTree(tree, tree.root());
    });
    auto reloaded = LoadDocument(after);
    if (!reloaded.ok()) fail("the Set left a tree the catalogue refuses", reloaded.error().message() + "\n" + after);
    if (yang::EncodeJsonTree(**reloaded, (*reloaded)->root()) != after) fail("the tree's text does not round-trip", after);
    auto changes = store.ChangesSince(version);
    if (changes.has_value()) {
      store.Read([&](const DeviceData& device) {
        for (const auto& set : *changes)
          for (const ChangeSet::Leaf& leaf : set->leaves) {
            auto found = Resolve(device.tree, {}, leaf.path);
            if (!found.ok() || found->size() != 1 ||
                yang::EncodeJsonTree(device.tree, *found->front().node) != leaf.json)
              fail("a fed leaf differs from the tree's", PathText(leaf.path));
          }
        return 0;
      });
    }
  }
  store.Read([&](const DeviceData& device) {
    for (const gnmi::Path& path : request.delete_()) askFor(device.tree, request.prefix(), path);
    for (const auto* updates : {&request.replace(), &request.update()})
      for (const gnmi::Update& update : *updates) askFor(device.tree, request.prefix(), update.path());
    return 0;
  });
  return 0;
}
