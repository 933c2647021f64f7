/*
 * Gives the gnmi-target tests their common ground: helpers that build requests and print paths,
 * and a fixture that runs a target inside the test process with a client connected to it. Nothing
 * is started until a test calls Start, which lets it choose the options first.
 */
#pragma once

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/gnmi/client.h"
#include "tests/support/certs.h"
#include "tests/support/pathOf.h"
#include "tools/gnmi-target/target.h"

namespace gnmitarget::testing {

// The interface names of the built-in example device.
inline const std::set<std::string> kExampleInterfaces = {"Ethernet1", "Ethernet2", "Ethernet3",
                                                         "Ethernet4", "Management1", "Loopback0"};

using testsupport::PathOfText;

// "/a/b[k=v]" text of a path, prefix elems first.
inline std::string PathString(const gnmi::Path& prefix, const gnmi::Path& path) {
  std::string text;
  for (const gnmi::Path* part : {&prefix, &path})
    for (const auto& elem : part->elem()) {
      text += "/" + elem.name();
      // Protobuf maps iterate in no fixed order; the sorted copy makes the text of a path with
      // several keys predictable.
      std::map<std::string, std::string> keys(elem.key().begin(), elem.key().end());
      for (const auto& [key, value] : keys) text += "[" + key + "=" + value + "]";
    }
  return text;
}

inline gnmi::GetRequest GetOf(const std::string& path, gnmi::Encoding encoding = gnmi::PROTO) {
  gnmi::GetRequest request;
  *request.add_path() = PathOfText(path);
  request.set_encoding(encoding);
  return request;
}

using testsupport::CertPath;

// A started target and a plaintext client of it.
class TargetTest : public ::testing::Test {
 protected:
  void Start(TargetOptions options = {}) {
    // Overrides the caller's address: port 0 lets the system pick a free one, which the client
    // then learns from target->address().
    options.address = "127.0.0.1:0";
    auto started = Target::Start(options);
    ASSERT_TRUE(started.ok()) << started.error().message();
    target = std::move(*started);
    client = std::make_unique<gnmi::Client>(grpc::CreateChannel(target->address(), grpc::InsecureChannelCredentials()));
  }

  // Declared before the client, so the client is destroyed first.
  std::unique_ptr<Target> target;
  std::unique_ptr<gnmi::Client> client;
  base::Context ctx = base::Context::Background().WithTimeout(std::chrono::seconds(10));
};

}  // namespace gnmitarget::testing
