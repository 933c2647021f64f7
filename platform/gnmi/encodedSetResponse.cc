/*
 * Decodes a SetResponse straight from its wire bytes in two passes over the same slices. The first
 * reads the response's own fields and steps over the results, because the prefix and timestamp may
 * stand behind them. begin then gets both, and the second pass decodes one result at a time into a
 * view that is used again for the next, handing it to fn. An error from either callback ends the
 * walk.
 */
#include "platform/gnmi/encodedSetResponse.h"

#include <deque>
#include <string>

#include "platform/gnmi/gnmi_ext.pb.h"
#include "platform/gnmi/internal/notificationWalk.h"

namespace gnmi {

namespace {

using W = WireType;

// A case matches field number and wire type together: field 3 as a varint is 3 << 3 | 0 = 24, but
// length-delimited it is 26. A known field sent with another wire type therefore lands in default
// and is skipped like an unknown one.
constexpr uint32_t kPrefixTag = WireTag(SetResponse::kPrefixFieldNumber, W::kLengthDelimited);
constexpr uint32_t kResponseTag = WireTag(SetResponse::kResponseFieldNumber, W::kLengthDelimited);
constexpr uint32_t kMessageTag = WireTag(SetResponse::kMessageFieldNumber, W::kLengthDelimited);
constexpr uint32_t kTimestampTag = WireTag(SetResponse::kTimestampFieldNumber, W::kVarint);
constexpr uint32_t kExtensionTag = WireTag(SetResponse::kExtensionFieldNumber, W::kLengthDelimited);

constexpr uint32_t kResultTimestampTag = WireTag(UpdateResult::kTimestampFieldNumber, W::kVarint);
constexpr uint32_t kResultPathTag = WireTag(UpdateResult::kPathFieldNumber, W::kLengthDelimited);
constexpr uint32_t kResultMessageTag = WireTag(UpdateResult::kMessageFieldNumber, W::kLengthDelimited);
constexpr uint32_t kResultOpTag = WireTag(UpdateResult::kOpFieldNumber, W::kVarint);

base::Error malformed(const std::string& what, size_t at) { return MalformedMessage("SetResponse", what, at); }

// The deprecated error message and the extensions are rare and small: protobuf checks them.
bool validError(std::string_view bytes) { return Error().ParseFromArray(bytes.data(), static_cast<int>(bytes.size())); }

// One result's encoding read afresh into result.
bool readResult(std::string_view encoding, SetResultView& result) {
  // The caller passes the same result for the whole walk: without this reset, one that carries no
  // op would show the op before it.
  result.op = 0;
  result.path.Clear();
  WireReader reader(encoding);
  while (!reader.AtEnd()) {
    uint32_t tag;
    if (!reader.ReadTag(&tag)) return false;
    uint64_t number = 0;
    std::string_view bytes;
    bool read;
    switch (tag) {
      case kResultTimestampTag: read = reader.ReadVarint(&number); break;
      case kResultOpTag:
        read = reader.ReadVarint(&number);
        result.op = static_cast<int32_t>(number);  // an enumeration is 32 bits, as protobuf reads it
        break;
      case kResultPathTag: read = reader.ReadBytes(&bytes) && result.path.Merge(bytes); break;
      case kResultMessageTag: read = reader.ReadBytes(&bytes) && validError(bytes); break;
      default: read = reader.Skip(tag);
    }
    if (!read) return false;
  }
  return true;
}

}  // namespace

EncodedSetResponse::EncodedSetResponse(const grpc::ByteBuffer& bytes) : bytes_(bytes) {}

EncodedSetResponse::EncodedSetResponse(const SetResponse& message) : bytes_(message.SerializeAsString()) {}

base::Error EncodedSetResponse::ForEachResult(const BeginFunc& begin, const ResultFunc& fn) const {
  // The response's own fields first: the prefix may come in parts and after the results.
  PathView prefix;
  std::deque<std::string> prefixParts;  // stable: the prefix views point into them
  int64_t timestamp = 0;
  std::string scratch;
  SlicedReader reader(bytes_.slices());
  while (!reader.AtEnd()) {
    const size_t at = reader.Position();
    uint32_t tag;
    if (!reader.ReadStreamTag(&tag)) return malformed("a tag does not parse", at);
    uint64_t number = 0;
    std::string_view bytes;
    bool read;
    switch (tag) {
      case kTimestampTag:
        read = reader.ReadVarint(&number);
        timestamp = static_cast<int64_t>(number);
        break;
      // A string for each part, since views of an earlier part must outlive the gathering of a
      // later one.
      case kPrefixTag: read = reader.ReadBytes(&bytes, prefixParts.emplace_back()) && prefix.Merge(bytes); break;
      case kMessageTag: read = reader.ReadBytes(&bytes, scratch) && validError(bytes); break;
      case kExtensionTag:
        read = reader.ReadBytes(&bytes, scratch) &&
               gnmi_ext::Extension().ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
        break;
      // A result is stepped over by its length here; damage inside it shows only in the second
      // pass, after begin has run.
      default: read = reader.SkipAsStreamDoes(tag);  // the results among them
    }
    if (!read) return malformed("a field does not parse", at);
  }
  if (base::Error err = begin(prefix, timestamp)) return err;
  SetResultView result;
  SlicedReader results(bytes_.slices());
  // The first pass got through all the tags, so a failed read here means the end of the bytes.
  for (uint32_t tag; results.ReadStreamTag(&tag);) {
    if (tag != kResponseTag) {
      results.SkipAsStreamDoes(tag);
      continue;
    }
    // Taken after the tag, so the error names the byte where the result's length starts; the first
    // pass names the tag's byte.
    const size_t at = results.Position();
    std::string_view bytes;
    // The path views may point into scratch, which the next result that straddles slices
    // overwrites, so fn must not keep them.
    if (!results.ReadBytes(&bytes, scratch) || !readResult(bytes, result)) return malformed("a result does not parse", at);
    if (base::Error err = fn(prefix, result)) return err;
  }
  return {};
}

}  // namespace gnmi
