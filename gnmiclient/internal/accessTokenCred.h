#pragma once

#include <grpcpp/security/credentials.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace gnmi {

// AccessTokenCred sends a bearer token with every call. gRPC asks it from its
// own threads, possibly at once; it only reads its one immutable field. Call
// credentials made from a plugin travel only over a connection with transport
// security, so the token never goes out in plaintext.
class AccessTokenCred final : public grpc::MetadataCredentialsPlugin {
 public:
  explicit AccessTokenCred(std::string bearerToken) : bearerToken_(std::move(bearerToken)) {}

  // The complete header value, "Bearer <token>".
  const std::string& bearerToken() const { return bearerToken_; }

  // Adds "authorization" -> bearerToken(); never fails. gRPC only accepts
  // lower-case header names, which is how HTTP/2 sends them anyway.
  grpc::Status GetMetadata(grpc::string_ref serviceUrl, grpc::string_ref methodName,
                           const grpc::AuthContext& channelAuthContext,
                           std::multimap<grpc::string, grpc::string>* metadata) override;
  // Nothing here waits, so gRPC may call it inline.
  bool IsBlocking() const override { return false; }

 private:
  const std::string bearerToken_;
};

// The credential for token, its value formatted "Bearer %s".
std::unique_ptr<AccessTokenCred> newAccessTokenCredential(std::string_view token);

}  // namespace gnmi
