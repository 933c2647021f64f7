/*
 * Turns a breached bound into a RESOURCE_EXHAUSTED status whose message states the limit, so a
 * client learns how far to cut its request.
 */
#include "tools/gnmi-target/limits.h"

namespace gnmitarget {

grpc::Status TooMany(const std::string& what, size_t limit) {
  return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, what + "; at most " + std::to_string(limit));
}

grpc::Status AnswerTooLarge(size_t limit) {
  return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                      "the answer would exceed " + std::to_string(limit) + " bytes; ask for less at a time");
}

}  // namespace gnmitarget
