/*
 * Opens a NATS connection from settings and tracks its state through the library's callbacks.
 * Connect fills the options, registers the callbacks with a raw pointer to the new object, and
 * only then dials. From there disconnected and reconnected flip the atomic flag on library
 * threads. The destructor closes the connection and waits for the closed callback, because the
 * callbacks use the object until then.
 */
#include "telemetry/natsConnection.h"

#include <nats/nats.h>

#include <algorithm>
#include <vector>

namespace telemetry {

namespace {

// Lets a unique_ptr free the options on each of Connect's return paths.
struct OptionsDeleter {
  void operator()(natsOptions* options) const { natsOptions_Destroy(options); }
};

}  // namespace

std::string NatsErrorText(int status) {
  std::string text = natsStatus_GetText(static_cast<natsStatus>(status));
  natsStatus last = NATS_OK;
  const char* detail = nats_GetLastError(&last);
  // The detail is added only when it says more than the status text, so the same words do not
  // appear twice.
  if (detail != nullptr && *detail != '\0' && text != detail) text += std::string(" (") + detail + ")";
  return text;
}

base::Result<std::unique_ptr<NatsConnection>> NatsConnection::Connect(const NatsSettings& settings,
                                                                       CollectorFigures& figures) {
  natsOptions* raw = nullptr;
  if (natsOptions_Create(&raw) != NATS_OK) return base::InternalError("nats: cannot make connection options");
  std::unique_ptr<natsOptions, OptionsDeleter> options(raw);
  std::unique_ptr<NatsConnection> connection(new NatsConnection(settings, figures));
  // Settings the library rejects become InvalidArgument, apart from Unavailable for servers that
  // do not answer.
  auto refused = [](const std::string& what, natsStatus status) {
    return base::InvalidArgumentError("nats: " + what + ": " + NatsErrorText(status));
  };
  // A list of a cluster's servers ("nats://a:4222,nats://b:4222") is the
  // library's server list: its URL option takes one server only.
  std::vector<std::string> urls;
  for (size_t start = 0; start <= settings.url.size();) {
    const size_t end = std::min(settings.url.find(',', start), settings.url.size());
    urls.push_back(settings.url.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> servers;
  // Pointers are taken only once urls is complete: growing the vector could move the strings and
  // leave them dangling.
  for (const std::string& url : urls) servers.push_back(url.c_str());
  natsStatus s = natsOptions_SetServers(raw, servers.data(), static_cast<int>(servers.size()));
  if (s != NATS_OK) return refused("URL " + settings.url, s);
  natsOptions_SetName(raw, settings.name.c_str());
  if (!settings.user.empty()) natsOptions_SetUserInfo(raw, settings.user.c_str(), settings.password.c_str());
  if (!settings.token.empty()) natsOptions_SetToken(raw, settings.token.c_str());
  if (!settings.credentialsFile.empty()) {
    s = natsOptions_SetUserCredentialsFromFiles(raw, settings.credentialsFile.c_str(), nullptr);
    if (s != NATS_OK) return refused("credentials file", s);
  }
  // A CA or certificate file alone is enough to turn TLS on, and this happens before either is
  // loaded.
  if (settings.tls || !settings.caFile.empty() || !settings.certFile.empty()) {
    if ((s = natsOptions_SetSecure(raw, true)) != NATS_OK) return refused("TLS", s);
  }
  if (!settings.caFile.empty() && (s = natsOptions_LoadCATrustedCertificates(raw, settings.caFile.c_str())) != NATS_OK) {
    return refused("CA file", s);
  }
  if (!settings.certFile.empty() &&
      (s = natsOptions_LoadCertificatesChain(raw, settings.certFile.c_str(), settings.keyFile.c_str())) != NATS_OK) {
    return refused("certificate or key file", s);
  }
  natsOptions_SetAllowReconnect(raw, true);
  // -1 means no limit on attempts. With jitter at zero below, the wait between them is just
  // reconnectWait.
  natsOptions_SetMaxReconnect(raw, -1);
  natsOptions_SetReconnectWait(raw, settings.reconnectWait.count());
  natsOptions_SetReconnectJitter(raw, 0, 0);
  natsOptions_SetTimeout(raw, 2000);
  // A lost server shows within about a second, not after the default two minutes.
  natsOptions_SetPingInterval(raw, 500);
  natsOptions_SetMaxPingsOut(raw, 2);
  // The object is on the heap and its address does not change when the unique_ptr is returned, so
  // the callbacks can keep it.
  NatsConnection* self = connection.get();
  natsOptions_SetDisconnectedCB(raw, &NatsConnection::disconnected, self);
  natsOptions_SetReconnectedCB(raw, &NatsConnection::reconnected, self);
  natsOptions_SetClosedCB(raw, &NatsConnection::closed, self);
  s = natsConnection_Connect(&connection->connection_, raw);
  if (s != NATS_OK) {
    // No connection, so no callback will come.
    connection->connection_ = nullptr;
    return base::UnavailableError("nats: cannot connect to " + settings.url + ": " + NatsErrorText(s));
  }
  // The reconnected callback reports only later connections, so the first is marked here and does
  // not count in the figures.
  connection->connected_ = true;
  return connection;
}

NatsConnection::~NatsConnection() {
  // Connect resets the pointer on failure, so there is nothing to close or wait for.
  if (connection_ == nullptr) return;
  natsConnection_Close(connection_);
  {
    std::unique_lock lock(closeMutex_);
    // The predicate covers a callback that ran before the wait began. The wait is bounded, so a
    // callback that does not come delays destruction by ten seconds at most.
    closedCv_.wait_for(lock, std::chrono::seconds(10), [&] { return closed_; });
  }
  natsConnection_Destroy(connection_);
}

void NatsConnection::disconnected(natsConnection*, void* self) {
  static_cast<NatsConnection*>(self)->connected_ = false;
}

void NatsConnection::closed(natsConnection*, void* self) {
  auto* connection = static_cast<NatsConnection*>(self);
  std::lock_guard lock(connection->closeMutex_);
  connection->closed_ = true;
  // Notified with the mutex held: the destructor cannot leave its wait, and destroy the condition
  // variable, before this call is done.
  connection->closedCv_.notify_all();
}

void NatsConnection::reconnected(natsConnection*, void* self) {
  auto* connection = static_cast<NatsConnection*>(self);
  connection->connected_ = true;
  // Runs on a library thread, so figures must outlive the connection.
  connection->figures_.NatsReconnected();
}

}  // namespace telemetry
