#include "cmd/gnmi/callError.h"

#include <algorithm>
#include <any>
#include <cctype>
#include <chrono>
#include <string>

#include "cmd/gnmi/output.h"
#include "nucleus/gnmi_transport.h"

namespace probe {

namespace {

using namespace std::chrono_literals;

// The device answered a moment ago, so the question is bounded all the same.
constexpr auto kCapabilitiesDeadline = 5s;

bool mentions(const std::string& text, std::string_view word) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(word) != std::string::npos;
}

// "; the device offers the encodings json_ietf, ascii: try --encoding json_ietf",
// or nothing when the device does not say.
std::string encodingHint(const Connection& connection) {
  Connection asking = connection;
  if (!asking.timeout || *asking.timeout > kCapabilitiesDeadline) asking.timeout = kCapabilitiesDeadline;
  auto answer = nucleus::Gnmi(nullptr).Capabilities(CallContext(asking, ToolkitConfig(asking)));
  if (!answer.ok()) return "";
  const auto& response = *std::any_cast<std::shared_ptr<gnmi::CapabilityResponse>>(*answer);
  std::string offered, first;
  for (int encoding : response.supported_encodings()) {
    if (!gnmi::Encoding_IsValid(encoding)) continue;
    std::string name = gnmi::Encoding_Name(encoding);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!ParseEncoding(name).ok()) continue;
    offered += (offered.empty() ? "" : ", ") + name;
    if (first.empty() && connection.encoding != static_cast<gnmi::Encoding>(encoding)) first = name;
  }
  if (offered.empty()) return "";
  std::string hint = "; the device offers the encodings " + offered;
  if (!first.empty()) hint += ": try --encoding " + first;
  return hint;
}

}  // namespace

void ReportCallError(const Connection& connection, const base::Error& err) {
  const std::string& message = err.message();
  std::string hint;
  if (mentions(message, "certificate verify failed")) {
    hint = "; the device's certificate is not signed by an authority this host trusts: give --ca-file with the "
           "authority that signed it";
  } else if (mentions(message, "encoding")) {
    hint = encodingHint(connection);
  }
  ReportError(message + hint);
}

}  // namespace probe
