#pragma once

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/slice.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/gnmi/encodedMessage.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/notificationView.h"

namespace gnmi {

// A GetResponse as it came off the wire, decoded one update at a time and in
// place. The parsed message costs about 1 kB of objects per update against
// some 60 bytes of encoding, so an answer of millions of updates is kept in
// this form. Immutable; any thread may read it.
class EncodedGetResponse {
 public:
  explicit EncodedGetResponse(const grpc::ByteBuffer& bytes);

  // Calls fn for every update of every notification, in order. Both views
  // point into this object's slices (or, for the few bytes that straddle two
  // slices, into a copy) and are valid only during the call. The
  // notification's other fields are checked, not handed over; its delete list
  // and the response's other fields are skipped unparsed. Stops at the first
  // error fn returns and passes it on unchanged. Bytes that do not encode a
  // GetResponse give kInternal "malformed GetResponse: ..." once the updates
  // before the damage have been handed over.
  using UpdateFunc = gnmi::UpdateFunc;
  base::Error ForEachUpdate(const UpdateFunc& fn) const;

  // The same walk for a reader that shows whole notifications: begin before a
  // notification's updates, end after them (either may be empty), each with
  // the notification's timestamp and delete list read too.
  using NotificationFunc = gnmi::NotificationFunc;
  base::Error ForEachNotification(const NotificationFunc& begin, const UpdateFunc& fn,
                                  const NotificationFunc& end) const;

  // The whole answer parsed into message, for a reader that shows every
  // field (a debug view) and pays the cost this form saves. False when the
  // bytes do not encode a GetResponse.
  bool ParseInto(GetResponse& message) const { return bytes_.ParseInto(message); }

  size_t size() const { return bytes_.size(); }

 private:
  EncodedMessage bytes_;
};

}  // namespace gnmi
