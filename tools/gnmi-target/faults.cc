#include "tools/gnmi-target/faults.h"

#include "tools/gnmi-target/target.h"

namespace gnmitarget {

grpc::Status Fault::Intercept(Rpc, grpc::ServerContext&, const Store&) const { return grpc::Status::OK; }
void Fault::RewriteGetRequest(gnmi::GetRequest&) const {}
void Fault::RewriteGetResponse(gnmi::GetResponse&) const {}
bool Fault::AfterInitialUpdates(SubscribeStream&) const { return false; }

namespace {

// Accepts every RPC and never answers: the sync server only reports a
// client's cancellation by polling.
class Silent final : public Fault {
 public:
  grpc::Status Intercept(Rpc, grpc::ServerContext& context, const Store& store) const override {
    while (!context.IsCancelled() && !store.stopped())
      store.WaitForChange(UINT64_MAX, Store::Clock::now() + std::chrono::milliseconds(50));
    return grpc::Status(grpc::StatusCode::CANCELLED, "cancelled");
  }
};

class GetError final : public Fault {
 public:
  grpc::Status Intercept(Rpc rpc, grpc::ServerContext&, const Store&) const override {
    if (rpc != Rpc::kGet) return grpc::Status::OK;
    return grpc::Status(grpc::StatusCode::INTERNAL, "simulated device failure");
  }
};

// Renames the last element of every answered path to a leaf the interfaces
// model does not have.
class UnknownPath final : public Fault {
 public:
  void RewriteGetResponse(gnmi::GetResponse& response) const override {
    for (gnmi::Notification& notification : *response.mutable_notification())
      for (gnmi::Update& update : *notification.mutable_update())
        if (update.path().elem_size() > 0)
          update.mutable_path()->mutable_elem(update.path().elem_size() - 1)->set_name("bogus");
  }
};

// Answers in JSON_IETF whatever encoding the client asked for.
class JsonIetf final : public Fault {
 public:
  void RewriteGetRequest(gnmi::GetRequest& request) const override { request.set_encoding(gnmi::JSON_IETF); }
};

class SubscribeError final : public Fault {
 public:
  bool AfterInitialUpdates(SubscribeStream& stream) const override {
    gnmi::SubscribeResponse response;
    // The field is deprecated in 0.7.0, yet devices still send it and clients must cope.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    gnmi::Error* error = response.mutable_error();
#pragma GCC diagnostic pop
    error->set_code(static_cast<uint32_t>(grpc::StatusCode::INTERNAL));
    error->set_message("simulated subscription failure");
    stream.Write(response);
    return true;
  }
};

template <typename T>
std::unique_ptr<Fault> make() {
  return std::make_unique<T>();
}

struct FaultMode {
  std::string_view name;
  std::unique_ptr<Fault> (*make)();
};

constexpr FaultMode kFaultModes[] = {
    {"", make<Fault>},
    {"silent", make<Silent>},
    {"error", make<GetError>},
    {"unknown-path", make<UnknownPath>},
    {"json-ietf", make<JsonIetf>},
    {"subscribe-error", make<SubscribeError>},
};

}  // namespace

const std::vector<std::string>& FaultModes() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const FaultMode& mode : kFaultModes)
      if (!mode.name.empty()) list.emplace_back(mode.name);
    return list;
  }();
  return names;
}

base::Result<std::unique_ptr<Fault>> NewFault(std::string_view mode) {
  for (const FaultMode& known : kFaultModes)
    if (known.name == mode) return known.make();
  std::string names;
  for (const std::string& name : FaultModes()) names += (names.empty() ? "" : ", ") + name;
  return base::InvalidArgumentError("unknown fault mode \"" + std::string(mode) + "\" (known: " + names + ")");
}

}  // namespace gnmitarget
