/*
 * Turns the error text of a failed call into advice on which connection option to try.
 * ConnectionHint walks kHints in order and returns the first row whose transport fits the
 * connection's settings and whose symptom occurs in the error.
 */
#include "cmd/gnmi/connectionHint.h"

namespace probe {

namespace {

// A TLS connection with an empty certFile fits both kTls and kTlsWithoutClientCertificate, so for
// it the order of the rows in kHints counts.
enum class Transport { kPlaintext, kTls, kTlsWithoutClientCertificate };

// gRPC's texts for each mismatch, and what to try. The first that matches wins.
struct Hint {
  Transport transport;
  std::string_view symptom;
  std::string_view hint;
};
constexpr Hint kHints[] = {
    {Transport::kPlaintext, "Socket closed", "the device may speak TLS: try --tls, with --ca-file for its CA"},
    {Transport::kTls, "wrong version number", "the device may not speak TLS: try without --tls and the TLS options"},
    {Transport::kTls, "is not in peer certificate",
     "the device's certificate is for another name: give it with --tls-server-name"},
    {Transport::kTls, "certificate verify failed",
     "the device's certificate does not chain to the trusted CAs: give its CA with --ca-file"},
    {Transport::kTlsWithoutClientCertificate, "Socket closed",
     "the device may demand a client certificate: give --cert-file and --key-file"},
    {Transport::kTlsWithoutClientCertificate, "certificate required",
     "the device demands a client certificate: give --cert-file and --key-file"},
};

bool applies(Transport wanted, const Connection& connection) {
  const bool tls = UsesTls(connection);
  switch (wanted) {
    case Transport::kPlaintext:
      return !tls;
    case Transport::kTls:
      return tls;
    case Transport::kTlsWithoutClientCertificate:
      return tls && connection.certFile.empty();
  }
  return false;
}

}  // namespace

std::string ConnectionHint(const Connection& connection, std::string_view error) {
  for (const Hint& hint : kHints) {
    // Both tests are needed: "Socket closed" stands in two rows, and only the settings tell them
    // apart. The search is case-sensitive, so a symptom worded otherwise gets no hint.
    if (applies(hint.transport, connection) && error.find(hint.symptom) != std::string_view::npos) {
      return " (hint: " + std::string(hint.hint) + ")";
    }
  }
  return "";
}

}  // namespace probe
