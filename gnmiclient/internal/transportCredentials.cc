#include "gnmiclient/internal/transportCredentials.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <grpcpp/security/tls_certificate_provider.h>
#include <grpcpp/security/tls_certificate_verifier.h>
#include <grpcpp/security/tls_credentials_options.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gnmiclient/internal/accessTokenCred.h"
#include "platform/base/boundedFile.h"

namespace gnmi {

namespace {

struct FreeBio {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct FreeX509 {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct FreeKey {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using BioPtr = std::unique_ptr<BIO, FreeBio>;

// Bounded as every file an operator names is, so that /dev/zero or a FIFO
// nobody writes cannot exhaust memory or hang a dial. The texts keep the
// "open /x: no such file or directory" form; the toolkit's file errors carry
// no code of their own.
base::Result<std::string> readFile(const std::string& path) {
  base::Result<std::string> text = base::ReadBoundedFile(path, base::kPemFileLimit);
  if (!text.ok()) return base::UnknownError(text.error().message());
  return text;
}

struct PemBlock {
  std::string name;
  bool hasHeaders;
  std::string der;
};

// Every PEM block of text, in order. Text that is not PEM is skipped.
std::vector<PemBlock> decodePEM(std::string_view text) {
  std::vector<PemBlock> blocks;
  BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) break;
    blocks.push_back({name, header[0] != '\0', std::string(reinterpret_cast<char*>(data), static_cast<size_t>(length))});
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  // The end of input leaves an error queued; gRPC's TLS code shares this
  // thread's queue and must not find it there.
  ERR_clear_error();
  return blocks;
}

std::string encodePEM(const PemBlock& block) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  PEM_write_bio(bio.get(), block.name.c_str(), "", reinterpret_cast<const unsigned char*>(block.der.data()),
                static_cast<long>(block.der.size()));
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(length));
}

std::unique_ptr<X509, FreeX509> parseCertificate(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return std::unique_ptr<X509, FreeX509>(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

bool isCertificate(const PemBlock& block) { return block.name == "CERTIFICATE" && !block.hasHeaders; }

// The roots of a CA file: every certificate block that parses, re-encoded so
// gRPC trusts exactly what was counted here.
base::Result<std::string> certPool(std::string_view pem) {
  std::string pool;
  for (const PemBlock& block : decodePEM(pem)) {
    if (isCertificate(block) && parseCertificate(block.der)) pool += encodePEM(block);
  }
  ERR_clear_error();
  if (pool.empty()) return base::UnknownError("credentials: failed to append certificates");
  return pool;
}

struct KeyPair {
  std::string certChain;
  std::string privateKey;
};

base::Result<KeyPair> loadX509KeyPair(const std::string& certFile, const std::string& keyFile) {
  base::Result<std::string> certText = readFile(certFile);
  if (!certText.ok()) return certText.error();
  base::Result<std::string> keyText = readFile(keyFile);
  if (!keyText.ok()) return keyText.error();

  KeyPair pair;
  std::unique_ptr<X509, FreeX509> leaf;
  for (const PemBlock& block : decodePEM(*certText)) {
    if (!isCertificate(block)) continue;
    if (!leaf) {
      leaf = parseCertificate(block.der);
      if (!leaf) {
        ERR_clear_error();
        return base::UnknownError("tls: failed to parse certificate");
      }
    }
    pair.certChain += encodePEM(block);
  }
  if (!leaf) return base::UnknownError("tls: failed to find \"CERTIFICATE\" PEM block in certificate input");

  std::vector<PemBlock> keyBlocks = decodePEM(*keyText);
  auto keyBlock = std::find_if(keyBlocks.begin(), keyBlocks.end(), [](const PemBlock& block) {
    return block.name == "PRIVATE KEY" || std::string_view(block.name).ends_with(" PRIVATE KEY");
  });
  if (keyBlock == keyBlocks.end()) {
    return base::UnknownError("tls: failed to find \"PRIVATE KEY\" PEM block in key input");
  }
  const auto* p = reinterpret_cast<const unsigned char*>(keyBlock->der.data());
  std::unique_ptr<EVP_PKEY, FreeKey> key(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(keyBlock->der.size())));
  const bool matches = key && X509_check_private_key(leaf.get(), key.get()) == 1;
  ERR_clear_error();
  if (!key) return base::UnknownError("tls: failed to parse private key");
  if (!matches) return base::UnknownError("tls: private key does not match public key");
  pair.privateKey = encodePEM(*keyBlock);
  return pair;
}

// Only gRPC's TLS credentials can leave the target's certificate unchecked;
// they carry the same client certificate.
std::shared_ptr<grpc::ChannelCredentials> unverifiedCredentials(const grpc::SslCredentialsOptions& tlsConfig) {
  namespace tls = grpc::experimental;
  tls::TlsChannelCredentialsOptions options;
  options.set_verify_server_certs(false);
  options.set_check_call_host(false);
  options.set_certificate_verifier(std::make_shared<tls::NoOpCertificateVerifier>());
  if (!tlsConfig.pem_cert_chain.empty()) {
    options.set_certificate_provider(std::make_shared<tls::StaticDataCertificateProvider>(
        std::vector<tls::IdentityKeyCertPair>{{tlsConfig.pem_private_key, tlsConfig.pem_cert_chain}}));
    options.watch_identity_key_cert_pairs();
  }
  return tls::TlsCredentials(options);
}

}  // namespace

base::Result<std::shared_ptr<grpc::ChannelCredentials>> transportCredentials(const Config& cfg) {
  const bool useTLS =
      cfg.TLS || cfg.SkipVerify || !cfg.CAFile.empty() || !cfg.CertFile.empty() || !cfg.Token.empty();
  if (!useTLS) return grpc::InsecureChannelCredentials();

  // Empty roots make gRPC verify against the system's trusted roots. No
  // server name is set: gRPC checks the host part of the channel's target.
  grpc::SslCredentialsOptions tlsConfig;
  if (!cfg.CAFile.empty()) {
    base::Result<std::string> pem = readFile(cfg.CAFile);
    if (!pem.ok()) return pem.error();
    base::Result<std::string> pool = certPool(*pem);
    if (!pool.ok()) return pool.error();
    tlsConfig.pem_root_certs = std::move(*pool);
  }
  if (!cfg.CertFile.empty()) {
    if (cfg.KeyFile.empty()) return base::UnknownError("please provide both -certfile and -keyfile");
    base::Result<KeyPair> pair = loadX509KeyPair(cfg.CertFile, cfg.KeyFile);
    if (!pair.ok()) return pair.error();
    tlsConfig.pem_cert_chain = std::move(pair->certChain);
    tlsConfig.pem_private_key = std::move(pair->privateKey);
  }
  std::shared_ptr<grpc::ChannelCredentials> credentials =
      cfg.SkipVerify ? unverifiedCredentials(tlsConfig) : grpc::SslCredentials(tlsConfig);
  if (!cfg.Token.empty()) {
    credentials = grpc::CompositeChannelCredentials(
        credentials, grpc::MetadataCredentialsFromPlugin(newAccessTokenCredential(cfg.Token)));
  }
  return credentials;
}

}  // namespace gnmi
