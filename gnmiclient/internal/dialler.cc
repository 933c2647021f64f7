#include "gnmiclient/internal/dialler.h"

#include <grpcpp/create_channel.h>
#include <arpa/inet.h>
#include <grpcpp/support/client_interceptor.h>

#include <charconv>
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

// The channel target of a "tcp" address. gRPC's default resolver gives even
// an IP address to its DNS resolver, which answers on another thread and
// opens a socket to sort the one answer; an address that is an IP address
// and port is named to gRPC as one ("ipv4:" or "ipv6:") and needs neither.
// The channel's authority is the same "HOST:PORT" either way.
std::string tcpChannelTarget(std::string_view addr) {
  const size_t colon = addr.rfind(':');
  if (colon == std::string_view::npos) return std::string(addr);
  const std::string_view port = addr.substr(colon + 1);
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number > 65535) return std::string(addr);
  std::string_view host = addr.substr(0, colon);
  const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  const std::string hostText(host);
  unsigned char binary[sizeof(in6_addr)];
  if (!bracketed && inet_pton(AF_INET, hostText.c_str(), binary) == 1) return "ipv4:" + std::string(addr);
  if (bracketed && inet_pton(AF_INET6, hostText.c_str(), binary) == 1) return "ipv6:" + std::string(addr);
  return std::string(addr);
}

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
  if (target.network == "tcp") return grpc::CreateCustomChannel(tcpChannelTarget(target.addr), credentials, args);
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
