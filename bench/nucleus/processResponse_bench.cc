// Decoding the probe's Get answer into a Device tree: the data-tree library's
// SetNode alone, and the transport's ProcessResponse through the AristaOC
// set-node, for answers of 1, 1,000 and 100,000 interfaces: in the wire form
// GetWithRequest hands over (with and without a notification prefix, in one
// slice and in 16 KiB frames) and as a parsed message. Every iteration decodes
// into a new empty Device, as the probe does; tearing the trees down is left
// out of the time, since the probe never does it.

#include <benchmark/benchmark.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "generated/arista/yang.h"
#include "nucleus/gnmi_transport.h"
#include "nucleus/southbound.h"
#include "platform/gnmi/encodedGetResponse.h"
#include "platform/yang/setNode.h"

namespace {

constexpr yang::SetNodeOption kOptions[] = {yang::SetNodeOption::CreateMissingNodes,
                                            yang::SetNodeOption::TolerateJsonDeviations};

std::string interfaceName(int64_t i) { return "Ethernet" + std::to_string(i + 1); }

void addElem(gnmi::Path& path, const char* name) { path.add_elem()->set_name(name); }

void addInterfaceElem(gnmi::Path& path, const std::string& name) {
  gnmi::PathElem& elem = *path.add_elem();
  elem.set_name("interface");
  (*elem.mutable_key())["name"] = name;
}

// The probe's answer: one notification of n updates
// /interfaces/interface[name=X]/name = X; with `prefixed`, "/interfaces" sits
// in the notification's prefix.
std::shared_ptr<gnmi::GetResponse> probeResponse(int64_t n, bool prefixed) {
  auto response = std::make_shared<gnmi::GetResponse>();
  gnmi::Notification& notification = *response->add_notification();
  notification.set_timestamp(1'700'000'000'000'000'000);
  if (prefixed) addElem(*notification.mutable_prefix(), "interfaces");
  notification.mutable_update()->Reserve(static_cast<int>(n));
  for (int64_t i = 0; i < n; ++i) {
    const std::string name = interfaceName(i);
    gnmi::Update& update = *notification.add_update();
    if (!prefixed) addElem(*update.mutable_path(), "interfaces");
    addInterfaceElem(*update.mutable_path(), name);
    addElem(*update.mutable_path(), "name");
    update.mutable_val()->set_string_val(name);
  }
  return response;
}

// Finished trees, dropped with the timer stopped in batches large enough that
// stopping it costs nothing measurable.
class Teardown {
 public:
  explicit Teardown(benchmark::State& state) : state_(state) {}
  void Drop(std::shared_ptr<yang::GeneratedRecord> tree) {
    trees_.push_back(std::move(tree));
    if (static_cast<int64_t>(trees_.size()) * state_.range(0) < kBatchUpdates) return;
    state_.PauseTiming();
    trees_.clear();
    state_.ResumeTiming();
  }

 private:
  static constexpr int64_t kBatchUpdates = 1000;
  benchmark::State& state_;
  std::vector<std::shared_ptr<yang::GeneratedRecord>> trees_;
};

std::shared_ptr<yang::ModelSchema> modelSchema() {
  static const bool initialised = (arista::Init(), true);
  (void)initialised;
  auto schema = arista::Schema();
  return schema.ok() ? *schema : nullptr;
}

void BM_SetNode(benchmark::State& state) {
  const auto schema = modelSchema();
  const yang::SchemaNode* rootNode = schema ? schema->SchemaTree->Find("Device") : nullptr;
  if (rootNode == nullptr) return state.SkipWithError("no Device node in the arista schema");
  const auto response = probeResponse(state.range(0), false);
  Teardown teardown(state);
  auto decode = [&](arista::Device& device) {
    for (const gnmi::Update& update : response->notification(0).update()) {
      if (base::Error err = yang::SetNode(*rootNode, device, update.path(), &update.val(), kOptions)) return err;
    }
    return base::Error();
  };
  for (auto _ : state) {
    auto device = std::make_shared<arista::Device>();
    if (base::Error err = decode(*device)) {
      state.SkipWithError(err.message().c_str());
      break;
    }
    teardown.Drop(std::move(device));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The answer as it comes off the wire: in one slice, or in slices of
// sliceBytes as HTTP/2 frames of the default largest size bring it.
std::shared_ptr<gnmi::EncodedGetResponse> encoded(const gnmi::GetResponse& response, size_t sliceBytes) {
  const std::string bytes = response.SerializeAsString();
  std::vector<grpc::Slice> slices;
  for (size_t at = 0; at < bytes.size(); at += sliceBytes) slices.emplace_back(bytes.substr(at, sliceBytes));
  return std::make_shared<gnmi::EncodedGetResponse>(grpc::ByteBuffer(slices.data(), slices.size()));
}

enum class Form { kWire, kWireInFrames, kParsed };

void processResponse(benchmark::State& state, bool prefixed, Form form) {
  const auto schema = modelSchema();
  if (schema == nullptr) return state.SkipWithError("the arista schema does not load");
  nucleus::AristaOC sbi;
  nucleus::Gnmi transport(sbi.SetNode());
  const auto parsed = probeResponse(state.range(0), prefixed);
  constexpr size_t kFrameBytes = 16 * 1024;
  const std::any response = form == Form::kParsed       ? std::any(parsed)
                            : form == Form::kWireInFrames ? std::any(encoded(*parsed, kFrameBytes))
                                                          : std::any(encoded(*parsed, SIZE_MAX));
  Teardown teardown(state);
  for (auto _ : state) {
    std::shared_ptr<yang::GeneratedRecord> device = std::make_shared<arista::Device>();
    if (base::Error err = transport.ProcessResponse(response, std::any(device), schema)) {
      state.SkipWithError(err.message().c_str());
      break;
    }
    teardown.Drop(std::move(device));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ProcessResponse(benchmark::State& state) { processResponse(state, false, Form::kWire); }
void BM_ProcessResponseInFrames(benchmark::State& state) { processResponse(state, false, Form::kWireInFrames); }
void BM_ProcessResponsePrefixed(benchmark::State& state) { processResponse(state, true, Form::kWire); }
void BM_ProcessResponseParsed(benchmark::State& state) { processResponse(state, false, Form::kParsed); }

BENCHMARK(BM_SetNode)->Arg(1)->Arg(1'000)->Arg(100'000);
BENCHMARK(BM_ProcessResponse)->Arg(1)->Arg(1'000)->Arg(100'000);
BENCHMARK(BM_ProcessResponseInFrames)->Arg(1'000)->Arg(100'000);
BENCHMARK(BM_ProcessResponsePrefixed)->Arg(1)->Arg(1'000)->Arg(100'000);
BENCHMARK(BM_ProcessResponseParsed)->Arg(1)->Arg(1'000)->Arg(100'000);

}  // namespace
