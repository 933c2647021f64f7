/*
 * Checks how ParseListenAddress divides a listen address into host and port, and that malformed
 * ones yield kInvalidArgument.
 */
#include "tools/gnmi-target/listenAddress.h"

#include <gtest/gtest.h>

namespace gnmitarget {
namespace {

// Accepted forms and their parts; the refused ones are in the binary's table.
TEST(ListenAddressTest, SplitsWhatItAccepts) {
  struct Case {
    std::string address, host;
    int port;
  };
  // Brackets stay part of the host, leading zeros of a port vanish (00080 gives 80), and a unix:
  // address is kept whole with port -1.
  const Case cases[] = {
      {"127.0.0.1:0", "127.0.0.1", 0},
      {"localhost:65535", "localhost", 65535},
      {"[::1]:9339", "[::1]", 9339},
      {"0.0.0.0:00080", "0.0.0.0", 80},
      {"unix:/run/target.sock", "unix:/run/target.sock", -1},
  };
  for (const Case& c : cases) {
    auto parsed = ParseListenAddress(c.address);
    ASSERT_TRUE(parsed.ok()) << c.address << ": " << parsed.error().message();
    EXPECT_EQ(parsed->host, c.host);
    EXPECT_EQ(parsed->port, c.port);
  }
  for (const char* refused : {"[::1]", "[::1]9339", "host:655350", "host:8o", "unix:"})
    EXPECT_EQ(ParseListenAddress(refused).error().code(), base::Code::kInvalidArgument) << refused;
}

}  // namespace
}  // namespace gnmitarget
