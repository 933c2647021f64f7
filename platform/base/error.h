#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace base {

// Status codes, numbered as gRPC numbers them, so an RPC's status maps onto an
// Error without a table.
enum class Code : int {
  kOk = 0,
  kCancelled = 1,
  kUnknown = 2,
  kInvalidArgument = 3,
  kDeadlineExceeded = 4,
  kNotFound = 5,
  kAlreadyExists = 6,
  kPermissionDenied = 7,
  kResourceExhausted = 8,
  kFailedPrecondition = 9,
  kAborted = 10,
  kOutOfRange = 11,
  kUnimplemented = 12,
  kInternal = 13,
  kUnavailable = 14,
  kDataLoss = 15,
  kUnauthenticated = 16,
};

// The gRPC name of a code ("NotFound", "Unavailable", ...).
std::string_view CodeName(Code code);

// An Error is empty on success. Copies share one object, so callers can tell
// whether an error was passed on unchanged: `==` compares identity, not text.
class [[nodiscard]] Error {
 public:
  Error() = default;
  static Error New(std::string message, Code code = Code::kUnknown);

  explicit operator bool() const { return impl_ != nullptr; }
  // The message of an empty Error is "".
  const std::string& message() const;
  // kOk for an empty Error.
  Code code() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  struct Impl {
    std::string message;
    Code code;
  };
  std::shared_ptr<const Impl> impl_;
};

// One constructor per code the system reports, so a call site names its code
// once: `return base::NotFoundError("no such node");`.
Error CancelledError(std::string message);
Error UnknownError(std::string message);
Error InvalidArgumentError(std::string message);
Error DeadlineExceededError(std::string message);
Error NotFoundError(std::string message);
Error ResourceExhaustedError(std::string message);
Error FailedPreconditionError(std::string message);
Error UnimplementedError(std::string message);
Error InternalError(std::string message);
Error UnavailableError(std::string message);
Error DataLossError(std::string message);

}  // namespace base
