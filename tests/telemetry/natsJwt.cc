/*
 * Makes the keys, signed tokens and configuration that let a test server check clients by JWT, new
 * on every call. Each key pair starts from random bytes and is written as base32 text with a kind
 * byte and a checksum. Trust runs down a chain: the operator signs the accounts, and an account
 * signs its users. The server's configuration carries the operator and two accounts, while the
 * credentials files carry a user's token and seed. One of those files comes from an account the
 * configuration doesn't list. Only text leaves this code; the keys are freed when the call ends.
 */
#include "tests/telemetry/natsJwt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/base/base64.h"

namespace telemetrytest {

namespace {

using Bytes = std::vector<unsigned char>;

// The first byte of an encoded key names its kind.
constexpr unsigned char kSeedPrefix = 18 << 3;  // 'S'
// Base32 takes five bits for a character, so shifting by three puts the number into the first
// character. 14 << 3 is 01110000 in binary, whose first five bits are 14, the letter O.
constexpr unsigned char kOperator = 14 << 3;    // 'O'
constexpr unsigned char kAccount = 0;           // 'A'
constexpr unsigned char kUser = 20 << 3;        // 'U'

// CRC-16 with polynomial 0x1021, starting from zero and taking the highest bit first. NATS
// computes the same over a key, so another start value or bit order would make every key invalid.
uint16_t crc16(const Bytes& data) {
  uint16_t crc = 0;
  for (unsigned char byte : data) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : crc << 1;
  }
  return crc;
}

// RFC 4648 base32, no padding: how NKeys are written.
std::string base32(const Bytes& data) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char byte : data) {
    buffer = (buffer << 8) | byte;
    bits += 8;
    // At most four bits are left over from before, so a byte makes at most twelve pending. Older
    // bits stay in the buffer, but the mask with 31 hides them.
    while (bits >= 5) {
      out += kAlphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  // Remaining bits are filled up with zeros on the right. A public key with its checksum is 35
  // bytes, exactly 56 characters; a seed is 36 bytes, so three bits remain and make a 58th.
  if (bits > 0) out += kAlphabet[(buffer << (5 - bits)) & 31];
  return out;
}

// Base64url without padding: the JWT's encoding.
std::string base64url(std::string_view data) {
  std::string out = base::Base64Encode(data);
  while (!out.empty() && out.back() == '=') out.pop_back();
  // Plus and slash are the two characters in which base64url differs from plain base64.
  std::replace(out.begin(), out.end(), '+', '-');
  std::replace(out.begin(), out.end(), '/', '_');
  return out;
}

std::string withChecksum(Bytes raw) {
  // The checksum covers the kind byte and the key, and is appended low byte first. The argument is
  // a copy, so the caller's bytes stay as they were.
  const uint16_t crc = crc16(raw);
  raw.push_back(static_cast<unsigned char>(crc & 0xff));
  raw.push_back(static_cast<unsigned char>(crc >> 8));
  return base32(raw);
}

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// An Ed25519 key of one kind, with its public key and seed as NATS writes them.
struct NKey {
  std::unique_ptr<EVP_PKEY, KeyDeleter> key;
  std::string publicKey, seed;

  explicit NKey(unsigned char kind) {
    std::array<unsigned char, 32> secret{};
    RAND_bytes(secret.data(), static_cast<int>(secret.size()));
    key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, secret.data(), secret.size()));
    std::array<unsigned char, 32> raw{};
    // OpenSSL reads the buffer's size from length and writes back the bytes used, 32 for Ed25519.
    size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &length);
    Bytes encoded = {kind};
    encoded.insert(encoded.end(), raw.begin(), raw.end());
    publicKey = withChecksum(encoded);
    // A seed names two kinds, its own S and the key's, packed so that each fills one base32
    // character. For a user, 160, the bytes are 144 | 5 = 149 and 0; their first ten bits are
    // 10010 and 10100, so the seed starts with SU.
    Bytes seedBytes = {static_cast<unsigned char>(kSeedPrefix | (kind >> 5)), static_cast<unsigned char>((kind & 31) << 3)};
    seedBytes.insert(seedBytes.end(), secret.begin(), secret.end());
    seed = withChecksum(seedBytes);
  }

  std::string sign(const std::string& text) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    std::array<unsigned char, 64> signature{};
    size_t length = signature.size();
    // Ed25519 does its own hashing, so the digest must be null and the text signed in one call,
    // not in pieces.
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key.get());
    EVP_DigestSign(context, signature.data(), &length, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    EVP_MD_CTX_free(context);
    return std::string(reinterpret_cast<const char*>(signature.data()), length);
  }
};

// A JWT of subject, issued and signed by issuer; nats: the claims' "nats" object.
std::string jwt(const NKey& issuer, const std::string& subject, const std::string& name, const std::string& nats) {
  const std::string header = base64url(R"({"typ":"JWT","alg":"ed25519-nkey"})");
  // The values are put into the JSON unescaped, so none may hold a quote or backslash, and nats
  // must be a complete JSON object.
  const std::string claims = base64url(R"({"jti":")" + subject.substr(0, 20) + R"(","iat":1700000000,"iss":")" +
                                       issuer.publicKey + R"(","name":")" + name + R"(","sub":")" + subject +
                                       R"(","nats":)" + nats + "}");
  // The signature covers the encoded header and claims with the dot between them, not the JSON
  // underneath.
  return header + "." + claims + "." + base64url(issuer.sign(header + "." + claims));
}

// In these claims -1 means no limit. The storage and stream limits are what open JetStream to the
// account.
const std::string kAccountClaims =
    R"({"limits":{"subs":-1,"data":-1,"payload":-1,"imports":-1,"exports":-1,"wildcards":true,"conn":-1,"leaf":-1,)"
    R"("mem_storage":-1,"disk_storage":-1,"streams":-1,"consumer":-1},"type":"account","version":2})";
const std::string kUserClaims = R"({"pub":{},"sub":{},"subs":-1,"data":-1,"payload":-1,"type":"user","version":2})";

std::string credentialsFile(const NKey& account, const std::string& name) {
  // Each file gets a user of its own. The seed goes along with the token because the client has to
  // sign the server's challenge with it.
  const NKey user(kUser);
  return "-----BEGIN NATS USER JWT-----\n" + jwt(account, user.publicKey, name, kUserClaims) +
         "\n------END NATS USER JWT------\n\n-----BEGIN USER NKEY SEED-----\n" + user.seed +
         "\n------END USER NKEY SEED------\n";
}

}  // namespace

NatsJwtSetup MakeNatsJwtSetup() {
  // JetStream wants a system account besides.
  const NKey operatorKey(kOperator), account(kAccount), system(kAccount), stranger(kAccount);
  NatsJwtSetup setup;
  // The operator's token is signed by itself, as the root of the chain. The memory resolver knows
  // just the accounts preloaded here, so the stranger's token, though properly signed by its own
  // account, leads to one the server can't find.
  setup.serverConfig = "operator: \"" +
                       jwt(operatorKey, operatorKey.publicKey, "gnmi-test", R"({"type":"operator","version":2})") +
                       "\"\nsystem_account: " + system.publicKey + "\nresolver: MEMORY\nresolver_preload: { " +
                       account.publicKey + ": \"" + jwt(operatorKey, account.publicKey, "collectors", kAccountClaims) +
                       "\", " + system.publicKey + ": \"" +
                       jwt(operatorKey, system.publicKey, "system", R"({"type":"account","version":2})") + "\" }\n";
  setup.credentials = credentialsFile(account, "collector");
  setup.strangerCredentials = credentialsFile(stranger, "stranger");
  return setup;
}

}  // namespace telemetrytest
