/*
 * Turns a failed call into text for the user by searching the error's message for known phrases
 * and adding advice. Two hints are fixed texts; the one on encodings makes a second call to the
 * device to learn what it offers. When that call fails, the message is shown without a hint, so
 * the first error is never hidden by another.
 */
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

// Only the text is lowered, so word must be given in lower case or it can never match.
bool mentions(const std::string& text, std::string_view word) {
  std::string lower = text;
  // The unsigned char matters: tolower is undefined for the negative values a plain char can hold.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(word) != std::string::npos;
}

std::string lowerName(gnmi::Encoding encoding) {
  std::string name = gnmi::Encoding_Name(encoding);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

// "; the device offers the encodings json, json_ietf: try --encoding json_ietf",
// the first of `takes` the device offers (other than the one refused), or
// nothing when the device does not say.
std::string encodingHint(const Connection& connection, std::span<const gnmi::Encoding> takes) {
  // Works on a copy, so the caller's timeout stays as it was. A limit of 2s is kept, while 30s or
  // none at all becomes 5s.
  Connection asking = connection;
  if (!asking.timeout || *asking.timeout > kCapabilitiesDeadline) asking.timeout = kCapabilitiesDeadline;
  auto answer = nucleus::Gnmi(nullptr).Capabilities(CallContext(asking, ToolkitConfig(asking)));
  if (!answer.ok()) return "";
  const auto& response = *std::any_cast<std::shared_ptr<gnmi::CapabilityResponse>>(*answer);
  std::string offered;
  for (int encoding : response.supported_encodings()) {
    // Numbers without a name in the enumeration are left out, as they could not be suggested as an
    // option.
    if (gnmi::Encoding_IsValid(encoding)) {
      offered += (offered.empty() ? "" : ", ") + lowerName(static_cast<gnmi::Encoding>(encoding));
    }
  }
  if (offered.empty()) return "";
  std::string hint = "; the device offers the encodings " + offered;
  for (gnmi::Encoding candidate : takes) {
    const auto& list = response.supported_encodings();
    // Without an --encoding, the refused one is taken to be the first of takes, so takes must not
    // be empty. With the default list, a device offering json and json_ietf gets json_ietf
    // suggested, because it stands earlier in takes, whatever the device's own order.
    if (candidate != connection.encoding.value_or(takes.front()) &&
        std::find(list.begin(), list.end(), candidate) != list.end()) {
      return hint + ": try --encoding " + lowerName(candidate);
    }
  }
  return hint;
}

}  // namespace

std::string CallErrorText(const Connection& connection, const base::Error& err,
                          std::span<const gnmi::Encoding> takes) {
  const std::string& message = err.message();
  std::string hint;
  // The first phrase found wins. The encoding test comes last, so a message that also matches an
  // earlier phrase causes no second call.
  if (mentions(message, "certificate verify failed")) {
    hint = "; the device's certificate is not signed by an authority this host trusts: give --ca-file with the "
           "authority that signed it";
  } else if (mentions(message, "larger than max")) {
    hint = "; a larger answer is taken with --max-message-size";
  } else if (mentions(message, "encoding")) {
    hint = encodingHint(connection, takes);
  }
  return message + hint;
}

void ReportCallError(const Connection& connection, const base::Error& err, std::span<const gnmi::Encoding> takes) {
  ReportError(CallErrorText(connection, err, takes));
}

}  // namespace probe
