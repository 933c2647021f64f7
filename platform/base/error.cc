/*
 * Builds errors as shared immutable objects and reads them back, with a null pointer standing for
 * success. The constructors per code all go through Error::New, which allocates a new object on
 * each call. Two errors made from the same text and code therefore compare unequal; to be
 * recognised by ==, an Error has to be kept and copied.
 */
#include "platform/base/error.h"

#include <array>

namespace base {

namespace {
// Indexed by the numeric value of Code, so the order must follow the enum: entry 5 is "NotFound"
// because kNotFound is 5.
constexpr std::array<std::string_view, 17> kCodeNames = {
    "OK",       "Canceled",          "Unknown",          "InvalidArgument",    "DeadlineExceeded", "NotFound",
    "AlreadyExists", "PermissionDenied", "ResourceExhausted", "FailedPrecondition", "Aborted",
    "OutOfRange", "Unimplemented",   "Internal",         "Unavailable",        "DataLoss",         "Unauthenticated"};
// message() returns a reference, so an empty Error needs a string that outlives the call.
const std::string kEmpty;
}  // namespace

std::string_view CodeName(Code code) {
  // A negative code becomes a huge size_t, so the single upper bound rejects it too: -1 and 17
  // both give "Unknown".
  auto index = static_cast<size_t>(code);
  return index < kCodeNames.size() ? kCodeNames[index] : "Unknown";
}

Error Error::New(std::string message, Code code) {
  Error error;
  error.impl_ = std::make_shared<const Impl>(Impl{std::move(message), code});
  return error;
}

const std::string& Error::message() const { return impl_ ? impl_->message : kEmpty; }

Code Error::code() const { return impl_ ? impl_->code : Code::kOk; }

Error CancelledError(std::string message) { return Error::New(std::move(message), Code::kCancelled); }
Error UnknownError(std::string message) { return Error::New(std::move(message), Code::kUnknown); }
Error InvalidArgumentError(std::string message) { return Error::New(std::move(message), Code::kInvalidArgument); }
Error DeadlineExceededError(std::string message) { return Error::New(std::move(message), Code::kDeadlineExceeded); }
Error NotFoundError(std::string message) { return Error::New(std::move(message), Code::kNotFound); }
Error ResourceExhaustedError(std::string message) { return Error::New(std::move(message), Code::kResourceExhausted); }
Error FailedPreconditionError(std::string message) { return Error::New(std::move(message), Code::kFailedPrecondition); }
Error UnimplementedError(std::string message) { return Error::New(std::move(message), Code::kUnimplemented); }
Error InternalError(std::string message) { return Error::New(std::move(message), Code::kInternal); }
Error UnavailableError(std::string message) { return Error::New(std::move(message), Code::kUnavailable); }
Error DataLossError(std::string message) { return Error::New(std::move(message), Code::kDataLoss); }

}  // namespace base
