#pragma once

namespace yang {

// Options of SetNode.
enum class SetNodeOption {
  CreateMissingNodes,  // create absent containers and list members on the way
  TolerateJsonDeviations,  // also accept a non-negative signed integer for an unsigned leaf
};

// Options of JSON decoding (Unmarshal, Decode).
enum class DecodeOption {
  IgnoreExtraFields,  // skip members that name no schema node instead of failing
};

// Options of validation. None is defined yet; records hand the caller's list
// on unchanged, so adding one changes no signature.
enum class ValidateOption {};

}  // namespace yang
