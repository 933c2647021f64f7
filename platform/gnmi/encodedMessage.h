#pragma once

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

#include <cstddef>
#include <string>
#include <vector>

namespace google::protobuf {
class MessageLite;
}  // namespace google::protobuf

namespace gnmi {

// A message's bytes as gRPC received them, in its slices and unparsed: the
// common part of the answers kept in their wire form. Immutable.
class EncodedMessage {
 public:
  EncodedMessage() = default;  // no bytes
  explicit EncodedMessage(const grpc::ByteBuffer& bytes);
  // Bytes already in one piece (an encoding made here).
  explicit EncodedMessage(const std::string& bytes);

  // The bytes moved into one piece, for a message read whole by one walk: a
  // field of hundreds of megabytes is then read in place, not gathered out of
  // the slices into a copy of its own while they still live. bytes is left
  // empty, its slices freed.
  static EncodedMessage InOnePiece(grpc::ByteBuffer&& bytes);

  // The whole message parsed into message, for a reader that wants every
  // field and pays what the wire form saves. False when the bytes do not
  // encode it.
  bool ParseInto(google::protobuf::MessageLite& message) const;

  const std::vector<grpc::Slice>& slices() const { return slices_; }
  size_t size() const { return size_; }

 private:
  std::vector<grpc::Slice> slices_;
  size_t size_ = 0;
};

}  // namespace gnmi
