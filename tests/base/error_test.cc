/*
 * Pins the contract of Error and of the Result that carries one. An Error is empty on success and
 * otherwise holds a message and a code, and two errors are equal only if one is a copy of the
 * other or both are empty.
 */
#include "platform/base/error.h"

#include <gtest/gtest.h>

#include "platform/base/result.h"

namespace base {
namespace {

TEST(ErrorTest, EqualityIsIdentityNotText) {
  const Error first = Error::New("connection refused", Code::kUnavailable);
  const Error copy = first;
  // Same text and code but made separately, so it differs from first: comparing tells which error
  // this is, not what it says.
  const Error sameText = Error::New("connection refused", Code::kUnavailable);
  EXPECT_EQ(copy, first);
  EXPECT_NE(sameText, first);
  EXPECT_EQ(Error(), Error());
  EXPECT_NE(Error(), first);
}

TEST(ErrorTest, EmptyMeansSuccess) {
  const Error none;
  // An Error converts to true on failure, the opposite sense of Result::ok().
  EXPECT_FALSE(none);
  EXPECT_EQ(none.message(), "");
  EXPECT_EQ(none.code(), Code::kOk);

  const Error failed = Error::New("no such node", Code::kNotFound);
  EXPECT_TRUE(failed);
  EXPECT_EQ(failed.message(), "no such node");
  EXPECT_EQ(CodeName(failed.code()), "NotFound");
  EXPECT_EQ(Error::New("x").code(), Code::kUnknown);
}

TEST(ErrorTest, NamedConstructorsCarryTheirCode) {
  const struct {
    // A plain function pointer, so each constructor must keep exactly this signature to fit the
    // table.
    Error (*make)(std::string);
    Code code;
  } kCases[] = {
      {CancelledError, Code::kCancelled},
      {UnknownError, Code::kUnknown},
      {InvalidArgumentError, Code::kInvalidArgument},
      {DeadlineExceededError, Code::kDeadlineExceeded},
      {NotFoundError, Code::kNotFound},
      {ResourceExhaustedError, Code::kResourceExhausted},
      {FailedPreconditionError, Code::kFailedPrecondition},
      {UnimplementedError, Code::kUnimplemented},
      {InternalError, Code::kInternal},
      {UnavailableError, Code::kUnavailable},
      {DataLossError, Code::kDataLoss},
  };
  for (const auto& c : kCases) {
    const Error error = c.make("why");
    EXPECT_EQ(error.code(), c.code) << CodeName(c.code);
    EXPECT_EQ(error.message(), "why");
  }
}

TEST(ResultTest, CarriesValueOrTheSameError) {
  Result<int> value = 7;
  ASSERT_TRUE(value.ok());
  EXPECT_EQ(*value, 7);

  const Error error = Error::New("boom");
  // An Error converts straight to a failed Result. As equality is identity, the check below shows
  // that the error is passed on and not rebuilt from its text.
  Result<int> failed = error;
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), error);
}

}  // namespace
}  // namespace base
