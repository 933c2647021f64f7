#include "tools/gnmi-target/target.h"

#include <grpcpp/grpcpp.h>
#include <grpcpp/security/server_credentials.h>

#include <malloc.h>

#include <charconv>
#include <thread>

#include "platform/base/boundedFile.h"
#include "platform/base/secretMemory.h"
#include "tools/gnmi-target/exampleDevice.h"
#include "tools/gnmi-target/faults.h"
#include "tools/gnmi-target/listenAddress.h"
#include "tools/gnmi-target/modelCheck.h"
#include "tools/gnmi-target/service.h"
#include "tools/gnmi-target/store.h"

namespace gnmitarget {

class TargetServer {
 public:
  std::unique_ptr<Fault> fault;
  std::unique_ptr<Store> store;
  std::unique_ptr<Service> service;
  std::unique_ptr<grpc::Server> server;
  std::string host;
  int port = 0;
  bool unixSocket = false;
  std::thread ticker, trimmer;
  std::once_flag shutdown;
};

namespace {

base::Result<std::string> readFile(const std::string& path, std::string_view what, size_t limit) {
  auto text = base::ReadBoundedFile(path, limit);
  if (!text.ok()) return base::InvalidArgumentError(std::string(what) + ": " + text.error().message());
  return text;
}

base::Result<std::unique_ptr<Tree>> loadTree(const TargetOptions& options) {
  if (!options.dataFile.empty() && options.interfaces > 0)
    return base::InvalidArgumentError("give either a data file or a number of interfaces, not both");
  if (options.interfaces < 0 || options.interfaces > kMaxInterfaces)
    return base::InvalidArgumentError("the number of interfaces must be 1 to " + std::to_string(kMaxInterfaces));
  if (options.dataFile.empty()) return options.interfaces > 0 ? GeneratedDevice(options.interfaces) : ExampleDevice();
  auto text = readFile(options.dataFile, "data file", kDataFileLimit);
  if (!text.ok()) return text.error();
  auto tree = Tree::Parse(*text);
  if (!tree.ok()) return base::InvalidArgumentError(options.dataFile + ": " + tree.error().message());
  if (base::Error err = CheckDocument(*text); err) return base::InvalidArgumentError(options.dataFile + ": " + err.message());
  return tree;
}

base::Result<std::shared_ptr<grpc::ServerCredentials>> credentials(const TargetOptions& options) {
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
  const std::string* text = std::get_if<std::string>(&leaf.value);
  uint64_t value = 0;
  if (text != nullptr) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}

}  // namespace

base::Result<std::unique_ptr<Target>> Target::Start(const TargetOptions& options) {
  auto address = ParseListenAddress(options.address);
  if (!address.ok()) return address.error();
  if (!options.password.empty() && options.username.empty())
    return base::InvalidArgumentError("a password needs a user name: without one no credentials are demanded");
  auto server = std::make_unique<TargetServer>();
  auto fault = NewFault(options.fault);
  if (!fault.ok()) return fault.error();
  server->fault = std::move(*fault);
  auto tree = loadTree(options);
  if (!tree.ok()) return tree.error();
  server->store = std::make_unique<Store>(std::move(*tree));
  LoadCatalogue();
  // Loading leaves freed blocks behind (a data file's text and parse); give them back.
  malloc_trim(0);
  auto creds = credentials(options);
  if (!creds.ok()) return creds.error();
  auto encodings = Encodings::Parse(options.encodings);
  if (!encodings.ok()) return encodings.error();
  server->service = std::make_unique<Service>(options, std::move(*encodings), *server->store, *server->fault);

  grpc::ServerBuilder builder;
  // Bounds on what clients that open calls and never finish them can hold:
  // calls per connection, server threads and gRPC's buffers over all calls.
  grpc::ResourceQuota quota("gnmi-target");
  quota.SetMaxThreads(options.maxThreads);
  quota.Resize(options.maxBufferBytes);
  builder.SetResourceQuota(quota);
  builder.AddChannelArgument(GRPC_ARG_MAX_CONCURRENT_STREAMS, options.maxStreamsPerConnection);
  bool unixSocket = address->port < 0;
  builder.AddListeningPort(unixSocket ? address->host : address->host + ":" + std::to_string(address->port), *creds,
                           &server->port);
  builder.RegisterService(server->service.get());
  server->server = builder.BuildAndStart();
  if (server->server == nullptr || server->port == 0)
    return base::UnavailableError("cannot listen on " + options.address);
  server->host = address->host;
  server->unixSocket = unixSocket;

  std::unique_ptr<Target> target(new Target(std::move(server)));
  // Hands memory back to the system once a large answer or a stream is done
  // with it. gRPC frees an answer only after sending it, which no hook
  // reports, so each reason to trim is followed by a few trims a second apart.
  TargetServer& running = *target->server_;
  running.trimmer = std::thread([&running] {
    constexpr int kTrimsPerReason = 5;
    for (int pending = 0; !running.store->stopped();) {
      running.store->WaitForChange(UINT64_MAX, Store::Clock::now() + std::chrono::seconds(1));
      if (running.service->TakeTrimDue()) pending = kTrimsPerReason;
      if (pending > 0) {
        --pending;
        malloc_trim(0);
      }
    }
  });
  if (options.counterInterval.count() > 0) {
    Target* self = target.get();
    target->server_->ticker = std::thread([self, interval = options.counterInterval] {
      const Store& store = *self->server_->store;
      for (auto next = Store::Clock::now() + interval; !store.stopped(); next += interval) {
        store.WaitForChange(UINT64_MAX, next);
        if (!store.stopped()) self->Touch();
      }
    });
  }
  return target;
}

Target::Target(std::unique_ptr<TargetServer> server) : server_(std::move(server)) {}

Target::~Target() { Shutdown(); }

int Target::port() const { return server_->port; }

std::string Target::address() const {
  return server_->unixSocket ? server_->host : server_->host + ":" + std::to_string(server_->port);
}

base::Metadata Target::lastMetadata() const { return server_->service->lastMetadata(); }

uint64_t Target::setCalls() const { return server_->service->setCalls(); }

std::string Target::lastRequestCompression() const { return server_->service->lastRequestCompression(); }

base::Error Target::SetInterfaceCounter(const std::string& interface, const std::string& counter, uint64_t value) {
  base::Error result;
  server_->store->Write([&](Tree& tree) {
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

void Target::Touch() {
  server_->store->Write([](Tree& tree) {
    Node* list = interfaceList(tree);
    if (list == nullptr) return;
    for (auto& entry : list->children) {
      Node& leaf = counterLeaf(tree, *entry, "in-octets");
      tree.SetLeaf(leaf, std::to_string(counterValue(leaf) + 1));
    }
  });
}

void Target::Shutdown() {
  std::call_once(server_->shutdown, [this] {
    // Stopping the store first ends streams and silent calls at once, so the
    // server's shutdown only has to cancel what still waits for the client.
    server_->store->Stop();
    if (server_->ticker.joinable()) server_->ticker.join();
    server_->trimmer.join();
    server_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(100));
    server_->server->Wait();
  });
}

}  // namespace gnmitarget
