#pragma once

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

#include <functional>
#include <vector>

#include "platform/base/error.h"
#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// A GetResponse as it came off the wire, decoded one update at a time. The
// parsed message costs about 1 kB of objects per update against some 60 bytes
// of encoding, so an answer of millions of updates is kept in this form.
// Immutable; any thread may read it.
class EncodedGetResponse {
 public:
  explicit EncodedGetResponse(const grpc::ByteBuffer& bytes);

  // Calls fn for every update of every notification, in order. `notification`
  // holds the notification's other fields (prefix, timestamp, ...) but not its
  // update and delete lists, whatever their place in the encoding; `update` is
  // parsed afresh for each call, valid only during it, and fn may change it.
  // Stops at the first error fn returns and passes it on unchanged. Bytes that
  // do not encode a GetResponse give kInternal "malformed GetResponse: ..."
  // once the updates before the damage have been handed over.
  using UpdateFunc = std::function<base::Error(const Notification& notification, Update& update)>;
  base::Error ForEachUpdate(const UpdateFunc& fn) const;

  size_t size() const { return size_; }

 private:
  std::vector<grpc::Slice> slices_;
  std::vector<size_t> starts_;  // byte offset of each slice
  size_t size_ = 0;
};

}  // namespace gnmi
