#pragma once

#include <grpcpp/grpcpp.h>

#include <string>

namespace gnmitarget {

// RESOURCE_EXHAUSTED "<what>; at most <limit>": a request beyond a bound.
grpc::Status TooMany(const std::string& what, size_t limit);

// RESOURCE_EXHAUSTED for an answer that grew beyond limit bytes.
grpc::Status AnswerTooLarge(size_t limit);

}  // namespace gnmitarget
