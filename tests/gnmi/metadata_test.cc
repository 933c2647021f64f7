/*
 * Checks which metadata names and values CheckMetadata accepts for gRPC, and that ApplyContext
 * gives the same refusal for metadata held in a base::Context. A refusal is a kInvalidArgument
 * error that quotes the header's name but not its value, so a password stays out of the message.
 */
#include "platform/gnmi/metadata.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gnmi/internal/status.h"

namespace gnmi {
namespace {

using namespace std::string_literals;

TEST(CheckMetadata, RefusesWhatGrpcCannotCarryNamingTheHeaderOnly) {
  // The s suffix keeps the NUL in "a\0b"; a plain literal would end after the a. The escape byte
  // in the last name is quoted as the four characters \x1b.
  const struct {
    std::string name, value, error;
  } cases[] = {
      {"password", "p\xc3\xa4ssword", R"(metadata "password" holds a byte gRPC cannot carry (only printable ASCII))"},
      {"password", "a\tb", R"(metadata "password" holds a byte gRPC cannot carry (only printable ASCII))"},
      {"username", "a\0b"s, R"(metadata "username" holds a byte gRPC cannot carry (only printable ASCII))"},
      {"username", "a\x7f", R"(metadata "username" holds a byte gRPC cannot carry (only printable ASCII))"},
      {"authorization", "Bearer x\r\ny", R"(metadata "authorization" holds a byte gRPC cannot carry (only printable ASCII))"},
      {"Username", "admin", R"(metadata name "Username" holds a character gRPC cannot carry (only 0-9 a-z _ . -))"},
      {"", "admin", R"(metadata name "" holds a character gRPC cannot carry (only 0-9 a-z _ . -))"},
      {"x y", "v", R"(metadata name "x y" holds a character gRPC cannot carry (only 0-9 a-z _ . -))"},
      {"x\x1b[2J", "v", "metadata name \"x\\x1b[2J\" holds a character gRPC cannot carry (only 0-9 a-z _ . -)"},
  };
  for (const auto& c : cases) {
    base::Error err = CheckMetadata(c.name, c.value);
    ASSERT_TRUE(err) << c.name;
    EXPECT_EQ(err.message(), c.error);
    EXPECT_EQ(err.code(), base::Code::kInvalidArgument);
  }
}

TEST(CheckMetadata, AcceptsPrintableASCIIAndAnyBinaryValue) {
  // Space and ~ are the two ends of printable ASCII, 0x20 and 0x7e. A name ending in -bin marks a
  // binary header in gRPC, so its value may hold any byte.
  const struct {
    std::string name, value;
  } cases[] = {
      {"password", ""},
      {"password", " !~ printable ASCII 0123 {}"},
      {"x-trace_id.v2", "v"},
      {"token-bin", "\0\xff\t\x80"s},
  };
  for (const auto& c : cases) EXPECT_FALSE(CheckMetadata(c.name, c.value)) << c.name;
}

TEST(ApplyContext, RefusesMetadataGrpcCannotCarryAndCopiesNothing) {
  grpc::ClientContext call;
  // The user name alone would pass, as the second call below shows; one bad value refuses the
  // whole set.
  const base::Context ctx = base::Context::Background().WithOutgoingMetadata(
      {{"username", "admin"}, {"password", "p\xc3\xa4ss"}});
  base::Error err = ApplyContext(ctx, &call);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), R"(metadata "password" holds a byte gRPC cannot carry (only printable ASCII))");
  EXPECT_EQ(err.code(), base::Code::kInvalidArgument);

  grpc::ClientContext good;
  EXPECT_FALSE(ApplyContext(base::Context::Background().WithOutgoingMetadata({{"username", "admin"}}), &good));
}

}  // namespace
}  // namespace gnmi
