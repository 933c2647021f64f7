// gnmi-target: a gNMI device simulator. Prints "listening on HOST:PORT" once
// it serves (a line a device for a fleet), then runs until SIGINT or SIGTERM.
// Exit status 2 for a command line or file it refuses, 1 when it cannot serve.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>

#include "platform/base/boundedFile.h"
#include "platform/base/commandLine.h"
#include "platform/base/secretMemory.h"
#include "tools/gnmi-target/faults.h"
#include "tools/gnmi-target/fleet.h"
#include "tools/gnmi-target/inventoryToml.h"
#include "tools/gnmi-target/target.h"

namespace {

constexpr int kUsageStatus = 2;

int refuse(const std::string& message) {
  std::cerr << "gnmi-target: " << message << "\n";
  return kUsageStatus;
}

// The status for an error of starting to serve: 2 for options it refuses.
int failed(const base::Error& err) {
  std::cerr << "gnmi-target: " << err.message() << "\n";
  return err.code() == base::Code::kInvalidArgument ? kUsageStatus : 1;
}

// One line a device; a single device's line names its address alone.
std::string listeningLines(const std::vector<gnmitarget::FleetMember>& members) {
  std::string lines;
  for (const gnmitarget::FleetMember& member : members) {
    lines += "listening on " + member.address;
    // In a fleet of two or more, a silent device gives "listening on HOST:PORT (device1, silent)",
    // so stdout shows which ones will not answer.
    if (members.size() > 1) lines += " (" + member.name + (member.silent ? ", silent" : "") + ")";
    lines += "\n";
  }
  return lines;
}

base::Error writeInventory(const std::string& path, const std::string& toml) {
  std::ofstream out(path, std::ios::trunc);
  out << toml;
  // Closing flushes what is still buffered, so a full disk shows in the stream state tested next;
  // tested earlier, such a failure could go unnoticed. The InvalidArgument code makes failed()
  // return status 2.
  out.close();
  if (!out) return base::InvalidArgumentError("--inventory-out: cannot write " + path);
  return base::Error();
}

}  // namespace

// Goes through parsing, secret files, signal blocking, start and wait in that order: secrets must
// be in options before Start receives it, and the signals blocked before Start creates threads. An
// error on the way returns early, and the destructor of a fleet already started shuts it down.
int main(int argc, char** argv) {
  gnmitarget::TargetOptions options;
  // Paths only; the secrets read from them go into options after parsing, and the inventory later
  // names the same paths.
  std::string passwordFile, tokenFile;
  bool insecureFileMode = false;
  int counterMillis = 0;
  // 0 devices means --devices was not given, since its range starts at 1, and selects the single
  // target below.
  int devices = 0, faulty = 0;
  std::string inventoryOut;
  CLI::App app("gnmi-target: a gNMI 0.7.0 device simulator serving an OpenConfig data tree", "gnmi-target");
  app.set_version_flag("--version", "gnmi-target " GNMI_VERSION " (gNMI 0.7.0)");
  app.add_option("--address", options.address,
                 "HOST:PORT to listen on; PORT is decimal 0-65535, 0 picks a free one")
      ->capture_default_str();
  // Kept so that --password-file can require this option; a password file without a user name is
  // refused at parsing.
  auto* username = app.add_option("--username", options.username, "user name demanded in the \"username\" metadata");
  app.add_option("--password-file", passwordFile,
                 "file whose first line is the password demanded with --username")
      ->needs(username);
  app.add_option("--token-file", tokenFile, "file whose first line is the bearer token demanded in \"authorization\"");
  app.add_flag("--insecure-file-mode", insecureFileMode,
               "accept password and token files that group or others may read");
  app.add_option("--tls-cert", options.tlsCert, "PEM server certificate; serves TLS");
  app.add_option("--tls-key", options.tlsKey, "PEM key of --tls-cert");
  app.add_option("--client-ca", options.clientCa, "PEM CA that client certificates must chain to; demands them");
  app.add_option("--data", options.dataFile,
                 "RFC 7951 JSON data tree, at most " + std::to_string(gnmitarget::kDataFileLimit >> 20) +
                     " MiB; default: a built-in example device");
  app.add_option("--interfaces", options.interfaces,
                 "serve N generated interfaces Ethernet1..EthernetN, N at most " +
                     std::to_string(gnmitarget::kMaxInterfaces))
      ->check(CLI::Range(1, gnmitarget::kMaxInterfaces));
  app.add_flag("--prefixed", options.prefixedNotifications,
               "answer Get with the leading path elements in the notification prefix");
  app.add_option("--fault", options.fault, "misbehave like a broken device")
      ->check(CLI::IsMember(gnmitarget::FaultModes()));
  app.add_option("--counter-interval", counterMillis, "move every interface's in-octets each MS milliseconds")
      ->check(CLI::Range(0, 86400000));
  app.add_option("--encodings", options.encodings,
                 "encodings served, of json, json_ietf and proto (default: all); others are answered "
                 "UNIMPLEMENTED \"unsupported encoding: NAME\"")
      ->delimiter(',');
  app.add_flag("--read-only", options.readOnly, "answer Set with PERMISSION_DENIED");
  auto* devicesOption =
      app.add_option("--devices", devices,
                     "serve N devices device1..deviceN, each on its own port (consecutive from --address's, or "
                     "free ones for port 0) with its own hostname, interfaces and counters, the same credentials")
          ->check(CLI::Range(1, gnmitarget::kMaxDevices));
  // The range alone lets K exceed N; Fleet::Start, which gets both, refuses that with
  // InvalidArgument and so status 2.
  app.add_option("--faulty", faulty, "make K of the --devices silent: they accept connections and never answer")
      ->needs(devicesOption)
      ->check(CLI::Range(0, gnmitarget::kMaxDevices));
  app.add_option("--inventory-out", inventoryOut, "write the TOML inventory of the --devices, for gnmi --inventory")
      ->needs(devicesOption);
  app.add_option("--max-paths", options.maxPaths,
                 "most paths in one Get, subscriptions in one Subscribe and operations in one Set; "
                 "RESOURCE_EXHAUSTED beyond")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1}, size_t{1000000}));
  // The upper bound is shifted as a size_t because 1 << 31 does not fit a 32-bit int.
  app.add_option("--max-answer-bytes", options.maxAnswerBytes,
                 "largest GetResponse, or round of subscription updates, in bytes; RESOURCE_EXHAUSTED beyond")
      ->capture_default_str()
      ->check(CLI::Range(size_t{1024}, size_t{1} << 31));
  // The option is in whole seconds while options counts milliseconds, so the default is divided by
  // 1000 for display and the parsed value converted back below.
  int writeTimeoutSeconds = static_cast<int>(options.writeTimeout.count() / 1000);
  app.add_option("--write-timeout", writeTimeoutSeconds,
                 "seconds a subscription write may wait for a client that does not read before its stream ends")
      ->capture_default_str()
      ->check(CLI::Range(1, 3600));
  app.add_option("--max-streams", options.maxStreamsPerConnection, "most concurrent calls on one connection")
      ->capture_default_str()
      ->check(CLI::Range(1, 10000));
  app.add_option("--max-threads", options.maxThreads, "most server threads serving calls, over all connections")
      ->capture_default_str()
      ->check(CLI::Range(2, 10000));
  // CLI11 takes the arguments last first.
  std::vector<std::string> args = base::SplitEmptyOptionValues(std::vector<std::string>(argv + 1, argv + argc));
  std::reverse(args.begin(), args.end());
  // CLI::Success and CLI::ExtrasError derive from CLI::ParseError, so their handlers must stand
  // before the general one or they would not be reached.
  try {
    app.parse(args);
  } catch (const CLI::Success& e) {  // --help, --version
    return app.exit(e);
  } catch (const CLI::ExtrasError&) {
    // Without the values: a mistyped option may be followed by a secret.
    return refuse("unexpected arguments (see --help)");
  } catch (const CLI::ParseError& e) {
    // Only the first line of the parser's message is kept; when there is no newline, find returns
    // npos and substr yields the whole text.
    std::string what = e.what();
    return refuse(what.substr(0, what.find('\n')));
  }

  // Pairs each option with its path and the field its secret goes to; the members are references,
  // so assigning to secret through the const binding below writes into options.
  const struct {
    const char* option;
    const std::string& file;
    std::string& secret;
  } secretFiles[] = {{"--password-file", passwordFile, options.password}, {"--token-file", tokenFile, options.token}};
  for (const auto& [option, file, secret] : secretFiles) {
    if (file.empty()) continue;
    auto line = base::ReadSecretLine(file, insecureFileMode);
    if (!line.ok()) return refuse(std::string(option) + ": " + line.error().message());
    secret = std::move(*line);
    // Called as soon as a secret is in memory and before a server is started; when it fails, the
    // program ends rather than serve.
    if (base::Error err = base::ProtectProcessMemory(); err) return refuse(err.message());
  }
  options.counterInterval = std::chrono::milliseconds(counterMillis);
  options.writeTimeout = std::chrono::seconds(writeTimeoutSeconds);

  // Blocked before the server starts its threads, so only sigwait sees them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // Threads created later inherit this mask, and a signal that arrives during the start stays
  // pending until sigwait takes it, so an early SIGTERM still leads to an orderly stop.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::unique_ptr<gnmitarget::Target> target;
  std::unique_ptr<gnmitarget::Fleet> fleet;
  std::string listening;
  if (devices > 0) {
    auto started = gnmitarget::Fleet::Start(options, devices, faulty);
    if (!started.ok()) return failed(started.error());
    fleet = std::move(*started);
    if (!inventoryOut.empty()) {
      // Written after Start because with port 0 the addresses are known only once bound. It names
      // the password and token files, not their contents.
      auto toml = gnmitarget::InventoryToml(fleet->members(), {options.username, passwordFile, tokenFile});
      if (!toml.ok()) return failed(toml.error());
      // Returning here destroys fleet, which stops the devices already serving.
      if (base::Error err = writeInventory(inventoryOut, *toml); err) return failed(err);
    }
    listening = listeningLines(fleet->members());
  } else {
    auto started = gnmitarget::Target::Start(options);
    if (!started.ok()) return failed(started.error());
    target = std::move(*started);
    listening = "listening on " + target->address() + "\n";
  }
  // Printed once serving has begun and any inventory is written, so a script that waits for this
  // output can use both; the flush matters when stdout is a pipe, which is buffered.
  std::cout << listening << std::flush;

  int signal = 0;
  // Holds the main thread until SIGINT or SIGTERM; calls are served on other threads meanwhile.
  sigwait(&stopSignals, &signal);
  if (fleet != nullptr) fleet->Shutdown();
  if (target != nullptr) target->Shutdown();
  return 0;
}
