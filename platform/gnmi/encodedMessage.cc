#include "platform/gnmi/encodedMessage.h"

#include <google/protobuf/message_lite.h>

namespace gnmi {

EncodedMessage::EncodedMessage(const grpc::ByteBuffer& bytes) {
  (void)bytes.Dump(&slices_);
  for (const grpc::Slice& slice : slices_) size_ += slice.size();
}

EncodedMessage::EncodedMessage(const std::string& bytes) : slices_{grpc::Slice(bytes)}, size_(bytes.size()) {}

bool EncodedMessage::ParseInto(google::protobuf::MessageLite& message) const {
  std::string bytes;
  bytes.reserve(size_);
  for (const grpc::Slice& slice : slices_) bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return message.ParseFromString(bytes);
}

}  // namespace gnmi
