#pragma once

#include <grpcpp/security/credentials.h>

#include <memory>

#include "gnmiclient/config.h"
#include "platform/base/result.h"

namespace gnmi {

// The channel credentials cfg asks for. TLS when cfg.TLS is set or any of
// CAFile, CertFile and Token is (KeyFile alone does not count), else plaintext.
// With TLS: CAFile's certificates as the only roots (else the system's), the
// CertFile/KeyFile pair as the client certificate, Token as per-call bearer
// credentials. SkipVerify implies TLS and accepts any certificate of the
// target, whatever names or chains to. Files are read and checked here, so a bad one fails before any
// channel exists. Errors, first one wins:
//   "open <path>: <cause>" / "read <path>: <cause>" for a file that cannot be read;
//   "credentials: failed to append certificates" when CAFile holds no usable certificate;
//   "please provide both -certfile and -keyfile" for CertFile without KeyFile;
//   "tls: ..." when the key pair does not parse or its halves do not match.
base::Result<std::shared_ptr<grpc::ChannelCredentials>> transportCredentials(const Config& cfg);

}  // namespace gnmi
