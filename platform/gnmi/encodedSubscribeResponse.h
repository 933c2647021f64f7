#pragma once

#include <grpcpp/support/byte_buffer.h>

#include <cstddef>

#include "platform/base/error.h"
#include "platform/gnmi/encodedMessage.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/notificationView.h"

namespace gnmi {

// A SubscribeResponse as it came off the wire. Making one reads its fields'
// tags only; its notification is decoded one update at a time and in place,
// as a GetResponse's are (encodedGetResponse.h), so that a notification of
// millions of updates, or one value of hundreds of megabytes, costs about
// its size on the wire. Immutable; any thread may read it.
class EncodedSubscribeResponse {
 public:
  // A notification holding a large update takes bytes into one piece
  // (EncodedMessage::InOnePiece); one of small updates keeps its slices, as a
  // GetResponse does, and only an update that straddles two is copied.
  explicit EncodedSubscribeResponse(grpc::ByteBuffer&& bytes);
  // The encoding of a message at hand, for a stream that has it parsed.
  explicit EncodedSubscribeResponse(const SubscribeResponse& message);

  // What the response is as protobuf's parser sees it: the last of update,
  // sync_response and error it holds. RESPONSE_NOT_SET also for bytes whose
  // fields do not parse.
  SubscribeResponse::ResponseCase ResponseCase() const { return case_; }

  // The response is one notification whose walk shows all of it: update is
  // its only response field and comes once (protobuf would merge repeated
  // ones), and the fields around it parse. A reader takes any other shape
  // parsed (ParseInto).
  bool OneNotification() const { return oneNotification_; }

  // For OneNotification, the walk of EncodedGetResponse::ForEachNotification
  // over that notification: begin, fn for every update, end, with views
  // valid during each call. Errors: those of the calls, unchanged; kInternal
  // "malformed SubscribeResponse: ..." for bytes that do not parse, after the
  // updates before the damage, and for a response that is not
  // OneNotification.
  base::Error ForEachNotification(const NotificationFunc& begin, const UpdateFunc& fn,
                                  const NotificationFunc& end) const;

  bool ParseInto(SubscribeResponse& message) const { return bytes_.ParseInto(message); }
  size_t size() const { return bytes_.size(); }

 private:
  void scan();

  EncodedMessage bytes_;
  SubscribeResponse::ResponseCase case_ = SubscribeResponse::RESPONSE_NOT_SET;
  bool oneNotification_ = false;
  size_t largestUpdate_ = 0;  // of the notification, in bytes
};

}  // namespace gnmi
