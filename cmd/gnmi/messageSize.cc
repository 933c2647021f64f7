/*
 * Parses a message size typed as text into bytes and sets it on the gRPC channels of a call. Add
 * binds the text to the option, Check parses it once the command line has been read, and
 * CallContext uses the result, so a CallContext made before Check gets the default size.
 */
#include "cmd/gnmi/messageSize.h"

#include <CLI/CLI.hpp>

#include <string_view>

#include "platform/base/named.h"

namespace probe {

namespace {

constexpr base::Named<int64_t> kUnits[] = {
    {"", 1}, {"KiB", int64_t{1} << 10}, {"MiB", int64_t{1} << 20}, {"GiB", int64_t{1} << 30}};

}  // namespace

void MessageSizeOption::Add(CLI::App& app) {
  app.add_option("--max-message-size", text_,
                 "largest message taken from the device, in bytes or with KiB, MiB, GiB (default: 256MiB, "
                 "at most 2GiB less one byte)");
}

base::Error MessageSizeOption::Check() {
  if (text_.empty()) return {};
  const auto invalid = [] {
    return base::InvalidArgumentError("--max-message-size: must be BYTES, or a number of KiB, MiB or GiB, "
                                      "from 1 byte to 2GiB less one byte");
  };
  size_t digits = 0;
  int64_t number = 0;
  // The limit is tested after each digit, so number stays near ten times kMost at worst and a long
  // run of digits cannot overflow 64 bits.
  for (; digits < text_.size() && text_[digits] >= '0' && text_[digits] <= '9'; ++digits) {
    number = number * 10 + (text_[digits] - '0');
    if (number > kMost) return invalid();
  }
  if (digits == 0) return invalid();
  const auto unit = base::FindNamed(kUnits, std::string_view(text_).substr(digits));
  // Dividing the limit keeps the product below within it: for GiB, kMost / 2^30 is 1, so 1GiB
  // passes and 2GiB is refused.
  if (!unit || number == 0 || number > kMost / *unit) return invalid();
  bytes_ = number * *unit;
  return {};
}

base::Context MessageSizeOption::CallContext(const Connection& connection, CallKind kind) const {
  std::shared_ptr<gnmi::Config> config = ToolkitConfig(connection);
  const int bytes = static_cast<int>(bytes_);
  // gRPC keeps the first value of an argument: this one goes before the toolkit's own.
  config->DialOptions.insert(config->DialOptions.begin(),
                             [bytes](grpc::ChannelArguments& args) { args.SetMaxReceiveMessageSize(bytes); });
  return probe::CallContext(connection, config, kind);
}

}  // namespace probe
