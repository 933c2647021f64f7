#pragma once

#include <memory>
#include <span>

#include "cmd/gnmi/connection.h"
#include "cmd/gnmi/inventory.h"
#include "platform/base/error.h"

namespace CLI {
class App;
}  // namespace CLI

namespace probe {

// One subcommand of gnmi. Its options are bound to its own members; the
// connection options belong to the top-level command and reach it through
// the Connection.
class Subcommand {
 public:
  virtual ~Subcommand() = default;
  // Adds the subcommand's own options and operands to its CLI11 app.
  virtual void AddOptions(CLI::App& app) = 0;
  // After parsing: what CLI11 cannot check. An error is a usage error (status
  // 2), one line that repeats no argument value.
  virtual base::Error Check(const Connection& connection) = 0;
  // Runs it against one device and returns the process's exit status.
  virtual int Run(const Connection& connection) = 0;
  // Runs it against every target of the inventory (never empty) and returns
  // the process's exit status; with one target, exactly Run.
  virtual int RunAcross(const Inventory& inventory) { return Run(inventory.targets.front().connection); }
};

struct SubcommandEntry {
  const char* name;
  const char* description;
  std::unique_ptr<Subcommand> (*make)();
  bool asksEncoding = false;  // takes --encoding (also from the environment or the configuration file)
  bool offline = false;  // reads no device: the connection options are parsed but not resolved
};

// Every subcommand, one entry each; the first, the probe, also runs when no
// subcommand is named.
std::span<const SubcommandEntry> Subcommands();

}  // namespace probe
