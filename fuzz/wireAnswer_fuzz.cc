// Subscription responses and Set answers printed from their wire form against
// the renderings of protobuf's parsed message, on arbitrary bytes cut into
// slices of a size the first byte chooses (its low bit: a SetResponse, else
// a SubscribeResponse). Whenever the parser takes the bytes, the wire form
// must print every byte the parsed message prints, in text and in JSON, and
// name the same unacknowledged operations; when it fails it says so in its
// own words.
#include <google/protobuf/stubs/logging.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/gnmi/answerOutput.h"
#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/set.h"
#include "gnmiclient/client.h"
#include "gnmiclient/operation.h"

namespace {

const gnmi::SetRequest& request() {
  static const gnmi::SetRequest made = [] {
    auto built = gnmi::NewSetRequest({.Prefix = "/interfaces",
                                      .Changes = {{gnmi::SetOperation::Delete, "/interface[name=eth0]"},
                                                  {gnmi::SetOperation::Update, "/interface[name=eth1]/config/mtu", "1"}}});
    if (!built.ok()) abort();
    return *built;
  }();
  return made;
}

struct Written {
  std::string text;
  base::Error err;
};

template <typename Write>
Written written(Write write) {
  Written out;
  out.err = write([&](std::string_view piece) {
    out.text += piece;
    return base::Error();
  });
  return out;
}

void checkSubscribe(const grpc::ByteBuffer& bytes, const std::string& whole) {
  const gnmi::EncodedSubscribeResponse encoded{grpc::ByteBuffer(bytes)};
  gnmi::SubscribeResponse parsed;
  const bool parses = parsed.ParseFromString(whole);
  if (parses && parsed.response_case() != encoded.ResponseCase()) abort();
  if (!encoded.OneNotification()) return;  // printed from the parsed message
  for (probe::OutputFormat format : {probe::OutputFormat::kText, probe::OutputFormat::kJson}) {
    Written out = written([&](const probe::OutputSink& sink) { return WriteSubscribeNotification(encoded, format, sink); });
    if (out.err && out.err.message().rfind("malformed SubscribeResponse: ", 0) != 0) abort();
    if (!parses) continue;
    if (out.err) abort();
    const std::string expected = format == probe::OutputFormat::kJson ? probe::NotificationJson(parsed.update()) + "\n"
                                                                       : gnmi::SubscriptionLines(parsed.update());
    if (out.text != expected) abort();
  }
}

void checkSet(const grpc::ByteBuffer& bytes, const std::string& whole) {
  const gnmi::EncodedSetResponse encoded(bytes);
  gnmi::SetResponse parsed;
  const bool parses = parsed.ParseFromString(whole);
  for (probe::OutputFormat format : {probe::OutputFormat::kText, probe::OutputFormat::kJson}) {
    std::vector<std::string> missing;
    Written out = written([&](const probe::OutputSink& sink) {
      auto result = WriteSetAnswer(encoded, request(), format, sink);
      if (!result.ok()) return result.error();
      missing = *result;
      return base::Error();
    });
    if (out.err && out.err.message().rfind("malformed SetResponse: ", 0) != 0) abort();
    if (!parses) continue;
    if (out.err) abort();
    const std::string expected =
        format == probe::OutputFormat::kJson ? probe::SetResponseJson(parsed) : probe::SetResponseText(parsed);
    if (out.text != expected || missing != probe::UnacknowledgedOperations(request(), parsed)) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Invalid UTF-8 in string fields is an ordinary parse failure here, not news.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool set = (data[0] & 1) != 0;
  const size_t piece = data[0] >> 1 == 0 ? size : data[0] >> 1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<grpc::Slice> slices;
  for (size_t at = 0; at < bytes.size(); at += piece) slices.emplace_back(bytes.substr(at, piece));
  const grpc::ByteBuffer buffer(slices.data(), slices.size());
  if (set) {
    checkSet(buffer, bytes);
  } else {
    checkSubscribe(buffer, bytes);
  }
  return 0;
}
