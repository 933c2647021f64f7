// gnmi-target's request handling on a loaded tree: the input is a serialized
// gnmi::SetRequest, applied to the example device through the store as the
// Set RPC applies it, with the catalogue's verdicts; its paths (prefix joined) are then asked as Get paths
// and subscription paths. The first byte picks the device: even the example
// device, odd three generated interfaces. The tree's own checks are the oracle:
// - a refused Set leaves the tree's text exactly as it was, and feeds nothing;
// - an applied one leaves a tree its loader takes back (keys present and
//   unique, within the depth bound), whose text round-trips;
// - the change feed's copies equal the leaves at their paths.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/gnmi-target/encode.h"
#include "tools/gnmi-target/encodings.h"
#include "tools/gnmi-target/exampleDevice.h"
#include "tools/gnmi-target/jsonText.h"
#include "tools/gnmi-target/modelCheck.h"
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
void askFor(const Tree& tree, const gnmi::Path& prefix, const gnmi::Path& path) {
  auto matches = Resolve(tree.root(), prefix, path);
  if (!matches.ok()) return;
  size_t leaves = 0;
  for (Match& match : *matches) {
    gnmi::Notification subscribed;
    AppendLeafUpdates(*match.node, match.path, gnmi::PROTO, 0, subscribed);
    leaves += static_cast<size_t>(subscribed.update_size());
    for (gnmi::Encoding encoding : {gnmi::PROTO, gnmi::JSON_IETF}) {
      gnmi::Notification answer;
      AppendMatchUpdates(Match{match}, encoding, answer);
    }
  }
  (void)leaves;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  google::protobuf::SetLogHandler(nullptr);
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

  std::string before, after;
  uint64_t version = 0;
  base::Result<gnmi::SetResponse> applied = base::Error();
  store.Write([&](Tree& tree) {
    before = WriteJson(tree.root(), true);
    version = tree.version();
    applied = ApplySet(tree, request, *encodings, CheckConfigUpdates(request));
    after = WriteJson(tree.root(), true);
  });
  auto changes = store.ChangesSince(version);
  if (!applied.ok()) {
    if (after != before) fail("a refused Set changed the tree", applied.error().message());
    if (!changes.has_value() || !changes->empty()) fail("a refused Set fed changes", applied.error().message());
  } else {
    auto reloaded = Tree::Parse(after);
    if (!reloaded.ok()) fail("the Set left a tree its loader refuses", reloaded.error().message() + "\n" + after);
    if (WriteJson((*reloaded)->root(), true) != after) fail("the tree's text does not round-trip", after);
    if (changes.has_value()) {
      store.Read([&](const Tree& tree) {
        for (const auto& set : *changes)
          for (const ChangeSet::Leaf& leaf : set->leaves) {
            auto found = Resolve(tree.root(), {}, leaf.path);
            if (!found.ok() || found->size() != 1 || WriteJson(*found->front().node, true) != WriteJson(leaf.node, true))
              fail("a fed leaf differs from the tree's", PathText(leaf.path));
          }
        return 0;
      });
    }
  }
  store.Read([&](const Tree& tree) {
    for (const gnmi::Path& path : request.delete_()) askFor(tree, request.prefix(), path);
    for (const auto* updates : {&request.replace(), &request.update()})
      for (const gnmi::Update& update : *updates) askFor(tree, request.prefix(), update.path());
    return 0;
  });
  return 0;
}
