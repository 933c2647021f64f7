/*
 * Builds the complete header value once, when the credential is made, so that each GetMetadata
 * call only copies it into the metadata map.
 */
#include "gnmiclient/internal/accessTokenCred.h"

namespace gnmi {

namespace {
// The trailing space separates the scheme from the token.
constexpr std::string_view bearerFmt = "Bearer ";
}

grpc::Status AccessTokenCred::GetMetadata(grpc::string_ref, grpc::string_ref, const grpc::AuthContext&,
                                          std::multimap<grpc::string, grpc::string>* metadata) {
  metadata->emplace("authorization", bearerToken_);
  return grpc::Status::OK;
}

std::unique_ptr<AccessTokenCred> newAccessTokenCredential(std::string_view token) {
  std::string value(bearerFmt);
  value.append(token);
  return std::make_unique<AccessTokenCred>(std::move(value));
}

}  // namespace gnmi
