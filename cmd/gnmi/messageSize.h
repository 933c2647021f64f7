#pragma once

#include <cstdint>
#include <string>

#include "cmd/gnmi/connection.h"
#include "platform/base/context.h"
#include "platform/base/error.h"

namespace CLI {
class App;
}  // namespace CLI

namespace probe {

// --max-message-size: the largest message a subcommand takes from the
// device. An answer is held in its wire form, so this bounds what one answer
// costs; a larger one fails with RESOURCE_EXHAUSTED and a hint to raise it.
class MessageSizeOption {
 public:
  static constexpr int64_t kDefault = int64_t{256} << 20;
  static constexpr int64_t kMost = (int64_t{2} << 30) - 1;  // gRPC's limit: a signed 32-bit count

  void Add(CLI::App& app);
  // A usage error for a size that is not BYTES, NKiB, NMiB or NGiB from 1 to kMost.
  base::Error Check();
  // Whether the command line gave a size (the default is then not the one in use).
  bool given() const { return !text_.empty(); }
  // The connection's call context (probe::CallContext), its connections
  // taking messages up to the size.
  base::Context CallContext(const Connection& connection, CallKind kind = CallKind::kUnary) const;

 private:
  std::string text_;
  int64_t bytes_ = kDefault;
};

}  // namespace probe
