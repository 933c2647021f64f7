#pragma once

#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "platform/gnmi/client.h"
#include "tests/support/certs.h"
#include "tools/gnmi-target/target.h"

namespace gnmitarget::testing {

// The interface names of the built-in example device.
inline const std::set<std::string> kExampleInterfaces = {"Ethernet1", "Ethernet2", "Ethernet3",
                                                         "Ethernet4", "Management1", "Loopback0"};

// "/a/b[k=v]/c" as a gNMI path (elem only); no escapes, enough for tests.
inline gnmi::Path ParsePath(const std::string& text) {
  gnmi::Path path;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '/') ++at;
    size_t end = at;
    int depth = 0;
    while (end < text.size() && (depth > 0 || text[end] != '/')) depth += text[end] == '[' ? 1 : text[end] == ']' ? -1 : 0, ++end;
    std::string element = text.substr(at, end - at);
    at = end;
    if (element.empty()) continue;
    gnmi::PathElem* elem = path.add_elem();
    size_t bracket = element.find('[');
    elem->set_name(element.substr(0, bracket));
    while (bracket != std::string::npos) {
      size_t equals = element.find('=', bracket), close = element.find(']', bracket);
      (*elem->mutable_key())[element.substr(bracket + 1, equals - bracket - 1)] =
          element.substr(equals + 1, close - equals - 1);
      bracket = element.find('[', close);
    }
  }
  return path;
}

// "/a/b[k=v]" text of a path, prefix elems first.
inline std::string PathString(const gnmi::Path& prefix, const gnmi::Path& path) {
  std::string text;
  for (const gnmi::Path* part : {&prefix, &path})
    for (const auto& elem : part->elem()) {
      text += "/" + elem.name();
      std::map<std::string, std::string> keys(elem.key().begin(), elem.key().end());
      for (const auto& [key, value] : keys) text += "[" + key + "=" + value + "]";
    }
  return text;
}

inline gnmi::GetRequest GetOf(const std::string& path, gnmi::Encoding encoding = gnmi::PROTO) {
  gnmi::GetRequest request;
  *request.add_path() = ParsePath(path);
  request.set_encoding(encoding);
  return request;
}

using testsupport::CertPath;

// A started target and a plaintext client of it.
class TargetTest : public ::testing::Test {
 protected:
  void Start(TargetOptions options = {}) {
    options.address = "127.0.0.1:0";
    auto started = Target::Start(options);
    ASSERT_TRUE(started.ok()) << started.error().message();
    target = std::move(*started);
    client = std::make_unique<gnmi::Client>(grpc::CreateChannel(target->address(), grpc::InsecureChannelCredentials()));
  }

  std::unique_ptr<Target> target;
  std::unique_ptr<gnmi::Client> client;
  base::Context ctx = base::Context::Background().WithTimeout(std::chrono::seconds(10));
};

}  // namespace gnmitarget::testing
