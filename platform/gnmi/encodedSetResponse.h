#pragma once

#include <grpcpp/support/byte_buffer.h>

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/base/error.h"
#include "platform/gnmi/encodedMessage.h"
#include "platform/gnmi/gnmi.pb.h"
#include "platform/gnmi/updateView.h"

namespace gnmi {

// The parts of an UpdateResult a reader shows, as views into its encoding.
struct SetResultView {
  int32_t op = 0;  // an UpdateResult::Operation, or a number the enumeration lacks
  PathView path;
};

// A SetResponse as it came off the wire, its results decoded one at a time
// and in place: an answer of a million results costs its size on the wire,
// not twenty times that as parsed messages. Immutable; any thread may read it.
class EncodedSetResponse {
 public:
  explicit EncodedSetResponse(const grpc::ByteBuffer& bytes);
  // The encoding of a message at hand.
  explicit EncodedSetResponse(const SetResponse& message);

  // Calls begin with the response's prefix and timestamp (read wherever they
  // stand), then fn for every result in order; the views are valid during
  // each call. Stops at the first error of a call and passes it on. Bytes
  // that do not encode a SetResponse give kInternal "malformed SetResponse:
  // ..." before begin, or after the results before the damage.
  using BeginFunc = std::function<base::Error(const PathView& prefix, int64_t timestamp)>;
  using ResultFunc = std::function<base::Error(const PathView& prefix, const SetResultView& result)>;
  base::Error ForEachResult(const BeginFunc& begin, const ResultFunc& fn) const;

  bool ParseInto(SetResponse& message) const { return bytes_.ParseInto(message); }
  size_t size() const { return bytes_.size(); }

 private:
  EncodedMessage bytes_;
};

}  // namespace gnmi
