#include "platform/gnmi/encodedMessage.h"

#include <google/protobuf/message_lite.h>
#include <malloc.h>

namespace gnmi {

EncodedMessage::EncodedMessage(const grpc::ByteBuffer& bytes) {
  (void)bytes.Dump(&slices_);
  for (const grpc::Slice& slice : slices_) size_ += slice.size();
}

EncodedMessage::EncodedMessage(const std::string& bytes) : slices_{grpc::Slice(bytes)}, size_(bytes.size()) {}

namespace {
// Below this the heap keeps what it is given back, as it should.
constexpr size_t kLargeMessage = 16 << 20;
}  // namespace

EncodedMessage EncodedMessage::InOnePiece(grpc::ByteBuffer&& bytes) {
  EncodedMessage message;
  message.slices_.emplace_back();
  (void)bytes.DumpToSingleSlice(&message.slices_.back());
  message.size_ = message.slices_.back().size();
  bytes.Clear();
  // gRPC receives a message in many small blocks of the heap, which stay
  // resident once freed: a large message's are handed back to the system, so
  // that its one piece is all it costs.
  if (message.size_ >= kLargeMessage) (void)::malloc_trim(0);
  return message;
}

bool EncodedMessage::ParseInto(google::protobuf::MessageLite& message) const {
  std::string bytes;
  bytes.reserve(size_);
  for (const grpc::Slice& slice : slices_) bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
  return message.ParseFromString(bytes);
}

}  // namespace gnmi
