/*
 * Turns target options into gRPC server parts and simulated devices. ServerCredentialsOf and
 * StartServer need no Device: the first builds credentials from PEM files, the second puts a given
 * service behind a bounded server. Device::Start checks the options and wires fault, store and
 * service together. SetInterfaceCounter and Touch change counters inside one Store::Write each and
 * name the leaf paths they set in Written, so that a listing of changes looks only there.
 */
#include "tools/gnmi-target/device.h"

#include <grpcpp/security/server_credentials.h>

#include "platform/base/boundedFile.h"
#include "platform/base/secretMemory.h"
#include "platform/gnmi/runtimeSettings.h"
#include "platform/yang/dataDecode.h"
#include "tools/gnmi-target/encodings.h"

namespace gnmitarget {

namespace {

// The argument what names the file's role, so an error reads "TLS key: " followed by the reason.
base::Result<std::string> readFile(const std::string& path, std::string_view what, size_t limit) {
  auto text = base::ReadBoundedFile(path, limit);
  if (!text.ok()) return base::InvalidArgumentError(std::string(what) + ": " + text.error().message());
  return text;
}

// The interface list, or with a name the entry of that interface.
gnmi::Path interfacePath(std::string_view name = {}) {
  gnmi::Path path;
  path.add_elem()->set_name("interfaces");
  gnmi::PathElem* entry = path.add_elem();
  entry->set_name("interface");
  if (!name.empty()) (*entry->mutable_key())["name"] = std::string(name);
  return path;
}

// For "eth0" and "in-octets" this is /interfaces/interface[name=eth0]/state/counters/in-octets.
gnmi::Path counterPath(std::string_view interface, const std::string& counter) {
  gnmi::Path path = interfacePath(interface);
  for (const std::string& name : {std::string("state"), std::string("counters"), counter}) path.add_elem()->set_name(name);
  return path;
}

}  // namespace

base::Result<std::shared_ptr<grpc::ServerCredentials>> ServerCredentialsOf(const TargetOptions& options) {
  if (options.tlsCert.empty()) {
    // Without a certificate the server is plaintext, so a key or CA given alone is refused rather
    // than silently ignored.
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
  // The pair above holds its own copy, so this one is no longer needed.
  base::WipeSecret(*key);
  if (!options.clientCa.empty()) {
    auto ca = readFile(options.clientCa, "client CA", base::kPemFileLimit);
    if (!ca.ok()) return ca.error();
    ssl.pem_root_certs = *ca;
    // With a CA, a client must present a certificate that verifies against it; without one, gRPC's
    // default of not asking for client certificates stays.
    ssl.client_certificate_request = GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY;
  }
  auto credentials = grpc::SslServerCredentials(ssl);
  // Only after the credentials are built, since they are made from these pairs.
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
  // gRPC fills in *port during BuildAndStart, so port has to stay valid until then; it may be null
  // only when listenAddress is empty.
  if (!listenAddress.empty()) builder.AddListeningPort(listenAddress, credentials, port);
  builder.RegisterService(&service);
  std::unique_ptr<grpc::Server> server = builder.BuildAndStart();
  // A port still at 0 means the bind failed, even if a server object came back.
  if (server == nullptr || (!listenAddress.empty() && *port == 0))
    return base::UnavailableError("cannot listen on " + listenAddress);
  return server;
}

base::Result<std::unique_ptr<Device>> Device::Start(const TargetOptions& options, std::unique_ptr<yang::DataTree> tree,
                                                    WriteWatchdog& watchdog) {
  std::unique_ptr<Device> device(new Device());
  auto fault = NewFault(options.fault);
  if (!fault.ok()) return fault.error();
  device->fault_ = std::move(*fault);
  auto encodings = Encodings::Parse(options.encodings);
  if (!encodings.ok()) return encodings.error();
  device->store_ = std::make_unique<Store>(std::move(tree));
  // The service works on the store and fault the device owns, so they are made first. Members are
  // destroyed in reverse order of declaration, which ends the service before them.
  device->service_ =
      std::make_unique<Service>(options, std::move(*encodings), *device->store_, *device->fault_, watchdog);
  return device;
}

base::Error Device::SetInterfaceCounter(const std::string& interface, const std::string& counter, uint64_t value) {
  base::Error result;
  // The outcome leaves the callback through result, captured by reference, so this counts on Write
  // having run it before returning.
  store_->Write([&](yang::DataTree& tree, Written& written) {
    auto entry = tree.Find({}, interfacePath(interface));
    // An empty name has to be ruled out here: interfacePath would then give the list itself, not
    // an entry.
    if (interface.empty() || !entry.ok() || *entry == nullptr) {
      result = base::NotFoundError("interface \"" + interface + "\" not found");
      return;
    }
    gnmi::Path path = counterPath(interface, counter);
    auto leaf = tree.FindSchema({}, path);
    if (!leaf.ok()) {
      result = leaf.error();
      return;
    }
    // The number goes through its decimal text so that the leaf's own type decides whether it
    // fits.
    auto typed = yang::ParseLeafValue(tree.model(), **leaf, std::to_string(value));
    if (!typed.ok()) {
      result = base::InvalidArgumentError(yang::PathText(path) + ": " + typed.error().message());
      return;
    }
    result = tree.SetLeaf({}, path, *typed);
    written.Below(path);
  });
  return result;
}

void Device::Touch() {
  store_->Write([](yang::DataTree& tree, Written& written) {
    auto list = tree.Find({}, interfacePath());
    if (!list.ok() || *list == nullptr) return;
    // Read first: every change may move nodes.
    std::vector<std::pair<std::string, uint64_t>> counters;
    for (const yang::Node& entry : (*list)->children()) {
      // Walks down from the entry. Once a step is missing the pointer stays null and the counter
      // is read as 0, so it becomes 1 below.
      const yang::Node* octets = &entry;
      for (std::string_view name : {"state", "counters", "in-octets"})
        octets = octets == nullptr ? nullptr : octets->Child(name);
      uint64_t now = octets == nullptr ? 0 : octets->value().unsignedInteger;
      // Relies on the name key being the entry's first child. The addition is unsigned and wraps
      // from 2^64-1 to 0.
      counters.emplace_back(yang::LeafValueText(entry.children().begin()->value()), now + 1);
    }
    yang::LeafValue value{.kind = yang::TypeKind::kUint64};
    for (const auto& [name, next] : counters) {
      value.unsignedInteger = next;
      gnmi::Path path = counterPath(name, "in-octets");
      (void)tree.SetLeaf({}, path, value);  // counter64, on an entry just read
      written.Below(path);
    }
  });
}

}  // namespace gnmitarget
