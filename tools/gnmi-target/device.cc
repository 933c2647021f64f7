#include "tools/gnmi-target/device.h"

#include <grpcpp/security/server_credentials.h>

#include <charconv>

#include "platform/base/boundedFile.h"
#include "platform/base/secretMemory.h"
#include "platform/gnmi/runtimeSettings.h"
#include "tools/gnmi-target/encodings.h"

namespace gnmitarget {

namespace {

base::Result<std::string> readFile(const std::string& path, std::string_view what, size_t limit) {
  auto text = base::ReadBoundedFile(path, limit);
  if (!text.ok()) return base::InvalidArgumentError(std::string(what) + ": " + text.error().message());
  return text;
}

// The counter leaf below an interface entry, created with its containers when missing.
Node& counterLeaf(Tree& tree, Node& entry, const std::string& counter) {
  Node* at = &entry;
  for (const char* container : {"state", "counters"}) {
    Node* next = at->child(container);
    at = next != nullptr ? next : &tree.AddChild(*at, container, Node::Kind::kContainer);
  }
  Node* leaf = at->child(counter);
  if (leaf != nullptr) return *leaf;
  Node& added = tree.AddChild(*at, counter, Node::Kind::kLeaf);
  tree.SetLeaf(added, std::string("0"));
  return added;
}

Node* interfaceList(Tree& tree) {
  Node* interfaces = tree.root().child("interfaces");
  return interfaces == nullptr ? nullptr : interfaces->child("interface");
}

uint64_t counterValue(const Node& leaf) {
  const Text* text = std::get_if<Text>(&leaf.value);
  uint64_t value = 0;
  if (text != nullptr) std::from_chars(text->view().data(), text->view().data() + text->view().size(), value);
  return value;
}

}  // namespace

base::Result<std::shared_ptr<grpc::ServerCredentials>> ServerCredentialsOf(const TargetOptions& options) {
  if (options.tlsCert.empty()) {
    if (!options.tlsKey.empty() || !options.clientCa.empty())
      return base::InvalidArgumentError("a TLS key or client CA needs a TLS certificate");
    return grpc::InsecureServerCredentials();
  }
  if (options.tlsKey.empty()) return base::InvalidArgumentError("a TLS certificate needs its key");
  grpc::SslServerCredentialsOptions ssl;
  auto cert = readFile(options.tlsCert, "TLS certificate", base::kPemFileLimit);
  if (!cert.ok()) return cert.error();
  auto key = readFile(options.tlsKey, "TLS key", base::kPemFileLimit);
  if (!key.ok()) return key.error();
  ssl.pem_key_cert_pairs.push_back({*key, *cert});
  base::WipeSecret(*key);
  if (!options.clientCa.empty()) {
    auto ca = readFile(options.clientCa, "client CA", base::kPemFileLimit);
    if (!ca.ok()) return ca.error();
    ssl.pem_root_certs = *ca;
    ssl.client_certificate_request = GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY;
  }
  auto credentials = grpc::SslServerCredentials(ssl);
  for (auto& pair : ssl.pem_key_cert_pairs) base::WipeSecret(pair.private_key);
  return credentials;
}

base::Result<std::unique_ptr<grpc::Server>> StartServer(const TargetOptions& options, int maxThreads,
                                                        grpc::Service& service, const std::string& listenAddress,
                                                        const std::shared_ptr<grpc::ServerCredentials>& credentials,
                                                        int* port) {
  gnmi::SettleRuntime();
  grpc::ServerBuilder builder;
  // Bounds on what clients that open calls and never finish them can hold:
  // calls per connection, server threads and gRPC's buffers over all calls.
  grpc::ResourceQuota quota("gnmi-target");
  quota.SetMaxThreads(maxThreads);
  quota.Resize(options.maxBufferBytes);
  builder.SetResourceQuota(quota);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, options.maxStreamsPerConnection);
  // gRPC shares a port with whoever else listens on it unless told not to:
  // a second target on a port in use would take half of the first one's calls.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  if (!listenAddress.empty()) builder.AddListeningPort(listenAddress, credentials, port);
  builder.RegisterService(&service);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  if (server == nullptr || (!listenAddress.empty() && *port == 0))
    return base::UnavailableError("cannot listen on " + listenAddress);
  return server;
}

base::Result<std::unique_ptr<Device>> Device::Start(const TargetOptions& options, std::unique_ptr<Tree> tree,
                                                    WriteWatchdog& watchdog) {
  std::unique_ptr<Device> device(new Device());
  auto fault = NewFault(options.fault);
  if (!fault.ok()) return fault.error();
  device->fault_ = std::move(*fault);
  auto encodings = Encodings::Parse(options.encodings);
  if (!encodings.ok()) return encodings.error();
  device->store_ = std::make_unique<Store>(std::move(tree));
  device->service_ =
      std::make_unique<Service>(options, std::move(*encodings), *device->store_, *device->fault_, watchdog);
  return device;
}

base::Error Device::SetInterfaceCounter(const std::string& interface, const std::string& counter, uint64_t value) {
  base::Error result;
  store_->Write([&](Tree& tree) {
    if (Node* list = interfaceList(tree)) {
      for (auto& entry : list->children) {
        const Node* name = entry->child("name");
        if (name == nullptr || ScalarText(name->value) != interface) continue;
        tree.SetLeaf(counterLeaf(tree, *entry, counter), std::to_string(value));
        return;
      }
    }
    result = base::NotFoundError("interface \"" + interface + "\" not found");
  });
  return result;
}

void Device::Touch() {
  store_->Write([](Tree& tree) {
    Node* list = interfaceList(tree);
    if (list == nullptr) return;
    for (auto& entry : list->children) {
      Node& leaf = counterLeaf(tree, *entry, "in-octets");
      tree.SetLeaf(leaf, std::to_string(counterValue(leaf) + 1));
    }
  });
}

}  // namespace gnmitarget
