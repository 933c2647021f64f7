#include "gnmiclient/internal/dialler.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/support/client_interceptor.h>

#include <string>
#include <vector>

namespace gnmi {

namespace {

constexpr std::string_view kSeparator = "://";

using grpc::experimental::InterceptionHookPoints;

// Answers every call itself with one status and never lets it reach the
// transport: gRPC's hijacking interceptor is the only public way to fail a
// channel's calls the way a failed connection does.
class FailingCalls final : public grpc::experimental::Interceptor {
 public:
  explicit FailingCalls(grpc::Status status) : status_(std::move(status)) {}

  void Intercept(grpc::experimental::InterceptorBatchMethods* methods) override {
    if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_MESSAGE)) {
      methods->FailHijackedSendMessage();
    }
    if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_RECV_MESSAGE)) {
      methods->FailHijackedRecvMessage();
    }
    if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_RECV_STATUS)) {
      *methods->GetRecvStatus() = status_;
    }
    // Hijack runs this interceptor again for the receiving half of the batch.
    if (methods->QueryInterceptionHookPoint(InterceptionHookPoints::PRE_SEND_INITIAL_METADATA)) {
      methods->Hijack();
    } else {
      methods->Proceed();
    }
  }

 private:
  const grpc::Status status_;
};

class FailingCallsFactory final : public grpc::experimental::ClientInterceptorFactoryInterface {
 public:
  explicit FailingCallsFactory(grpc::Status status) : status_(std::move(status)) {}
  grpc::experimental::Interceptor* CreateClientInterceptor(grpc::experimental::ClientRpcInfo*) override {
    return new FailingCalls(status_);
  }

 private:
  const grpc::Status status_;
};

}  // namespace

DialTarget splitDialTarget(std::string_view addrIn) {
  const size_t first = addrIn.find(kSeparator);
  if (first == std::string_view::npos) return {"tcp", addrIn};
  const std::string_view rest = addrIn.substr(first + kSeparator.size());
  if (rest.find(kSeparator) != std::string_view::npos) return {"tcp", addrIn.substr(0, first)};
  return {addrIn.substr(0, first), rest};
}

std::shared_ptr<grpc::Channel> dialChannel(std::string_view addrIn,
                                           const std::shared_ptr<grpc::ChannelCredentials>& credentials,
                                           const grpc::ChannelArguments& args) {
  const DialTarget target = splitDialTarget(addrIn);
  if (target.network == "tcp") return grpc::CreateCustomChannel(std::string(target.addr), credentials, args);
  if (target.network == "unix") {
    return grpc::CreateCustomChannel("unix:" + std::string(target.addr), credentials, args);
  }
  const std::string network(target.network);
  std::vector<std::unique_ptr<grpc::experimental::ClientInterceptorFactoryInterface>> interceptors;
  interceptors.push_back(std::make_unique<FailingCallsFactory>(
      grpc::Status(grpc::StatusCode::UNAVAILABLE, "dial " + network + ": unknown network " + network)));
  return grpc::experimental::CreateCustomChannelWithInterceptors(std::string(target.addr), credentials, args,
                                                                 std::move(interceptors));
}

}  // namespace gnmi
