// The least a probe run against an unreachable device can cost: start the
// process, make one plaintext gNMI Get through the generated stub, print the
// status and exit. Whole-run timings of `gnmi` are compared against this.

#include <grpcpp/grpcpp.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/gnmi/gnmi.grpc.pb.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s HOST:PORT\n", argv[0]);
    return 2;
  }
  auto stub = gnmi::gNMI::NewStub(grpc::CreateChannel(argv[1], grpc::InsecureChannelCredentials()));
  grpc::ClientContext context;
  gnmi::GetRequest request;
  gnmi::GetResponse response;
  const grpc::Status status = stub->Get(&context, request, &response);
  std::fprintf(stderr, "%d %s\n", static_cast<int>(status.error_code()), status.error_message().c_str());
  return status.ok() ? 0 : 1;
}
