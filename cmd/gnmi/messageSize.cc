#include "cmd/gnmi/messageSize.h"

#include <CLI/CLI.hpp>

#include <string_view>

namespace probe {

namespace {

struct Unit {
  std::string_view name;
  int64_t size;
};
constexpr Unit kUnits[] = {{"", 1}, {"KiB", int64_t{1} << 10}, {"MiB", int64_t{1} << 20}, {"GiB", int64_t{1} << 30}};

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
  for (; digits < text_.size() && text_[digits] >= '0' && text_[digits] <= '9'; ++digits) {
    number = number * 10 + (text_[digits] - '0');
    if (number > kMost) return invalid();
  }
  if (digits == 0) return invalid();
  const std::string_view unit = std::string_view(text_).substr(digits);
  for (const Unit& candidate : kUnits) {
    if (candidate.name != unit) continue;
    if (number == 0 || number > kMost / candidate.size) return invalid();
    bytes_ = number * candidate.size;
    return {};
  }
  return invalid();
}

base::Context MessageSizeOption::CallContext(const Connection& connection) const {
  std::shared_ptr<gnmi::Config> config = ToolkitConfig(connection);
  const int bytes = static_cast<int>(bytes_);
  // gRPC keeps the first value of an argument: this one goes before the toolkit's own.
  config->DialOptions.insert(config->DialOptions.begin(),
                             [bytes](grpc::ChannelArguments& args) { args.SetMaxReceiveMessageSize(bytes); });
  return probe::CallContext(connection, config);
}

}  // namespace probe
