// The encoded GetResponse against protobuf's own parser on arbitrary bytes,
// cut into slices of a size the first byte chooses. Whenever the parser takes
// the bytes, the walk must hand over exactly the parsed updates, each with its
// notification's other fields. The walk skips delete lists and the response's
// other fields unparsed, so it may accept bytes the parser refuses, but when it
// fails it says so in its own words.
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/message_differencer.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gnmi/encodedGetResponse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Invalid UTF-8 in string fields is an ordinary parse failure here, not news.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = data[0] == 0 ? size : data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<grpc::Slice> slices;
  for (size_t at = 0; at < bytes.size(); at += piece) slices.emplace_back(bytes.substr(at, piece));

  std::vector<gnmi::Notification> notifications;
  std::vector<gnmi::Update> updates;
  base::Error err = gnmi::EncodedGetResponse(grpc::ByteBuffer(slices.data(), slices.size()))
                        .ForEachUpdate([&](const gnmi::Notification& n, const gnmi::Update& u) {
                          notifications.push_back(n);
                          updates.push_back(u);
                          return base::Error();
                        });
  if (err && err.message().rfind("malformed GetResponse: ", 0) != 0) abort();

  gnmi::GetResponse parsed;
  if (!parsed.ParseFromString(bytes)) return 0;
  if (err) abort();
  using google::protobuf::util::MessageDifferencer;
  size_t i = 0;
  for (const gnmi::Notification& n : parsed.notification()) {
    gnmi::Notification others = n;
    others.clear_update();
    others.clear_delete_();
    for (const gnmi::Update& u : n.update()) {
      if (i >= updates.size() || !MessageDifferencer::Equals(u, updates[i]) ||
          !MessageDifferencer::Equals(others, notifications[i]))
        abort();
      ++i;
    }
  }
  if (i != updates.size()) abort();
  return 0;
}
