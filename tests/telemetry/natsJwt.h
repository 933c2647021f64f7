#pragma once

#include <string>

namespace telemetrytest {

// What a nats-server in operator mode needs, made here with OpenSSL's
// Ed25519: an operator, an account with JetStream allowed (both given to
// the server), and a user of that account in a credentials file, its JWT
// and NKey seed.
struct NatsJwtSetup {
  std::string serverConfig;  // the operator, a memory resolver holding the account
  std::string credentials;   // the text of a user's .creds file
  std::string strangerCredentials;  // a user signed by an account the server does not know
};
NatsJwtSetup MakeNatsJwtSetup();

}  // namespace telemetrytest
