// The encoded GetResponse against protobuf's own parser on arbitrary bytes,
// cut into slices of a size the first byte chooses. Whenever the parser takes
// the bytes, the walk must hand over exactly the parsed updates' paths and
// values, each with its notification's prefix (fields unknown to the schema
// aside). The walk skips delete lists and
// the response's other fields unparsed, so it may accept bytes the parser
// refuses, but when it fails it says so in its own words.
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/field_comparator.h>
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

  std::vector<gnmi::Path> prefixes;
  std::vector<gnmi::Update> updates;
  base::Error err = gnmi::EncodedGetResponse(grpc::ByteBuffer(slices.data(), slices.size()))
                        .ForEachUpdate([&](const gnmi::NotificationView& n, const gnmi::UpdateView& u) {
                          gnmi::AssignPath(gnmi::PathView(), n.prefix, prefixes.emplace_back());
                          gnmi::Update& update = updates.emplace_back();
                          gnmi::AssignPath(gnmi::PathView(), u.path, *update.mutable_path());
                          if (u.val.present) gnmi::AssignValue(u.val, *update.mutable_val());
                          update.DiscardUnknownFields();  // a message value keeps those it came with
                          return base::Error();
                        });
  if (err && err.message().rfind("malformed GetResponse: ", 0) != 0) abort();

  gnmi::GetResponse parsed;
  if (!parsed.ParseFromString(bytes)) return 0;
  if (err) abort();
  parsed.DiscardUnknownFields();  // kept by protobuf, read by nothing
  // A NaN float_val is handed over bit for bit, and equal to itself here.
  google::protobuf::util::DefaultFieldComparator nanEqual;
  nanEqual.set_treat_nan_as_equal(true);
  google::protobuf::util::MessageDifferencer same;
  same.set_field_comparator(&nanEqual);
  size_t i = 0;
  for (const gnmi::Notification& n : parsed.notification()) {
    for (gnmi::Update u : n.update()) {
      // Not handed over, as nothing reads them; an absent path reads as an empty one.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      u.clear_value();
#pragma GCC diagnostic pop
      u.clear_duplicates();
      u.mutable_path();
      if (i >= updates.size() || !same.Compare(u, updates[i]) || !same.Compare(n.prefix(), prefixes[i]))
        abort();
      ++i;
    }
  }
  if (i != updates.size()) abort();
  return 0;
}
