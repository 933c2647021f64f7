// gnmi-target: a gNMI device simulator. Prints "listening on HOST:PORT" once
// it serves, then runs until SIGINT or SIGTERM.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/gnmi-target/target.h"

namespace {

// A secret file's text without its trailing line end.
bool readSecret(const std::string& path, std::string& secret) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  secret = text.str();
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  gnmitarget::TargetOptions options;
  std::string passwordFile, tokenFile;
  int counterMillis = 0;
  CLI::App app("gnmi-target: a gNMI 0.7.0 device simulator serving an OpenConfig data tree", "gnmi-target");
  app.add_option("--address", options.address, "HOST:PORT to listen on; port 0 picks a free one")
      ->capture_default_str();
  app.add_option("--username", options.username, "user name demanded in the \"username\" metadata");
  app.add_option("--password-file", passwordFile, "file holding the password demanded with --username")
      ->check(CLI::ExistingFile);
  app.add_option("--tls-cert", options.tlsCert, "PEM server certificate; serves TLS")->check(CLI::ExistingFile);
  app.add_option("--tls-key", options.tlsKey, "PEM key of --tls-cert")->check(CLI::ExistingFile);
  app.add_option("--client-ca", options.clientCa, "PEM CA that client certificates must chain to; demands them")
      ->check(CLI::ExistingFile);
  app.add_option("--token-file", tokenFile, "file holding the bearer token demanded in \"authorization\"")
      ->check(CLI::ExistingFile);
  app.add_option("--data", options.dataFile, "RFC 7951 JSON data tree; default: a built-in example device")
      ->check(CLI::ExistingFile);
  app.add_option("--interfaces", options.interfaces, "serve N generated interfaces Ethernet1..EthernetN")
      ->check(CLI::Range(1, 100000000));
  app.add_flag("--prefixed", options.prefixedNotifications,
               "answer Get with the leading path elements in the notification prefix");
  app.add_option("--fault", options.fault, "misbehave like a broken device")
      ->check(CLI::IsMember(gnmitarget::FaultModes()));
  app.add_option("--counter-interval", counterMillis, "move every interface's in-octets each MS milliseconds")
      ->check(CLI::Range(0, 86400000));
  CLI11_PARSE(app, argc, argv);

  if (!passwordFile.empty() && !readSecret(passwordFile, options.password)) {
    std::cerr << "gnmi-target: cannot read " << passwordFile << "\n";
    return 1;
  }
  if (!tokenFile.empty() && !readSecret(tokenFile, options.token)) {
    std::cerr << "gnmi-target: cannot read " << tokenFile << "\n";
    return 1;
  }
  options.counterInterval = std::chrono::milliseconds(counterMillis);

  // Blocked before the server starts its threads, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  auto target = gnmitarget::Target::Start(options);
  if (!target.ok()) {
    std::cerr << "gnmi-target: " << target.error().message() << "\n";
    return 1;
  }
  std::cout << "listening on " << (*target)->address() << std::endl;

  int signal = 0;
  sigwait(&stopSignals, &signal);
  (*target)->Shutdown();
  return 0;
}
