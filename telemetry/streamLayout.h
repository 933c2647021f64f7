#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/result.h"

typedef struct __jsCtx jsCtx;

namespace telemetry {

// Which JetStream streams hold the subjects of a prefix. One stream (the
// default) holds PREFIX.>. With several, stream NAME-K (K = 0 .. count-1)
// holds PREFIX.TARGET.> of each target whose subject token hashes to K
// (32-bit FNV-1a of the token's bytes, modulo count), added as targets come:
// a fixed share of the targets in each, a target's updates all in one, the
// subjects as with one stream.
struct StreamLayout {
  std::string prefix;  // the subject prefix
  std::string name;    // of the one stream, and the stem of several
  int count = 1;
  int replicas = 1;    // of a stream made here

  // The target token of a subject PREFIX.TARGET.....
  std::string_view TargetToken(std::string_view subject) const;
  // The stream of a subject, by its target token.
  int StreamOf(std::string_view subject) const;
  std::string StreamName(int k) const;
  // What the stream of subject holds it by: PREFIX.> for one stream, PREFIX.TARGET.> for several.
  std::string SubjectsOf(std::string_view subject) const;

  // Makes stream k with subjects (file storage) when it is absent; one of
  // several that lacks them gets them added. Errors: "nats: stream NAME: ...".
  base::Error Ensure(jsCtx* js, int k, const std::string& subjects) const;
  // Several streams: none but the layout's holds subjects of the prefix, and
  // each holds only targets of its own share (streams made for another count
  // hold others). Errors: "nats: ...".
  base::Error Check(jsCtx* js) const;

 private:
  base::Result<bool> ensureOnce(jsCtx* js, int k, const std::string& subjects) const;
};

// The stream name of a prefix: upper case, '.' as '_' ("gnmi.dc1" -> "GNMI_DC1").
std::string StreamNameOf(std::string_view prefix);

// The 32-bit FNV-1a hash of text.
uint32_t Fnv1a(std::string_view text);

}  // namespace telemetry
