/*
 * Asks a device for its capabilities and writes the answer as text or as one line of JSON. Check
 * turns the options into settings and has to succeed before a run, since the chosen format is
 * stored there. Single and fleet runs share one function that makes the call, renders the answer
 * and passes it to a sink, so they differ only in where the output goes.
 */
#include "cmd/gnmi/capabilities.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "cmd/gnmi/callError.h"
#include "cmd/gnmi/fleet.h"
#include "cmd/gnmi/jsonOutput.h"
#include "cmd/gnmi/messageSize.h"
#include "cmd/gnmi/output.h"
#include "cmd/gnmi/outputFormat.h"
#include "nucleus/gnmi_transport.h"
#include "platform/base/quote.h"

namespace probe {

namespace {

// Used both to declare the option and to parse it, so the two agree on what is accepted.
constexpr std::string_view kFormats[] = {"text", "json"};

class Capabilities final : public Subcommand {
 public:
  void AddOptions(CLI::App& app) override {
    AddFormatOption(app, formatText_, kFormats);
    maxMessage_.Add(app);
  }

  base::Error Check(const Connection& connection) override {
    // An encoding has no bearing on this call, so giving one is an error and not silently ignored.
    if (connection.encoding) {
      return base::InvalidArgumentError("--encoding: applies to the probe and get only");
    }
    if (base::Error err = maxMessage_.Check(); err) return err;
    auto format = ParseFormat(formatText_, kFormats);
    if (!format.ok()) return format.error();
    format_ = *format;
    return {};
  }

  int Run(const Connection& connection) override { return CapabilitiesOf(connection, StdoutSink()); }
  // Each target is run with its own connection and sink, while the format and message limit are
  // shared.
  int RunAcross(const Inventory& inventory) override {
    return RunOnTargets(inventory, format_ == OutputFormat::kJson,
                        [this](const Target& target, const OutputSink& sink) {
                          return CapabilitiesOf(target.connection, sink);
                        });
  }

  // One device's answer to sink; the status of the run.
  int CapabilitiesOf(const Connection& connection, const OutputSink& sink) const {
    auto answer = nucleus::Gnmi(nullptr).Capabilities(maxMessage_.CallContext(connection));
    if (!answer.ok()) {
      ReportCallError(connection, answer.error());
      return 1;
    }
    // The reference points at the message that answer owns, so answer must stay in scope while it
    // is used. The cast throws if the result holds any other type.
    const auto& response = *std::any_cast<std::shared_ptr<gnmi::CapabilityResponse>>(*answer);
    const std::string text = format_ == OutputFormat::kJson ? CapabilitiesJson(response) : CapabilitiesText(response);
    // The sink gets the whole rendering in one piece, after it is complete.
    if (base::Error err = sink(text); err) {
      ReportError(err.message());
      return 1;
    }
    return 0;
  }

 private:
  MessageSizeOption maxMessage_;
  // The option as typed; Check parses it into format_, which is what the run reads.
  std::string formatText_ = "text";
  OutputFormat format_ = OutputFormat::kText;
};

}  // namespace

std::unique_ptr<Subcommand> MakeCapabilities() { return std::make_unique<Capabilities>(); }

std::string CapabilitiesText(const gnmi::CapabilityResponse& response) {
  // The device's texts are escaped: they must not drive the reader's terminal.
  auto shown = [](const std::string& text) { return base::EscapeNonPrintable(text); };
  std::string out = "gNMI version: " + shown(response.gnmi_version()) + "\n";
  out += "Encodings:";
  for (int encoding : response.supported_encodings()) {
    // An encoding unknown to this enumeration is shown by its number, so nothing the device offers
    // is dropped.
    out += " " + (gnmi::Encoding_IsValid(encoding) ? gnmi::Encoding_Name(encoding) : std::to_string(encoding));
  }
  out += "\nModels (" + std::to_string(response.supported_models_size()) + "):\n";
  for (const gnmi::ModelData& model : response.supported_models()) {
    out += "  " + shown(model.name());
    // Empty parts are left out with their separators: a model a of organization b without a
    // version reads "a, b".
    if (!model.version().empty()) out += " " + shown(model.version());
    if (!model.organization().empty()) out += ", " + shown(model.organization());
    out += "\n";
  }
  return out;
}

// Built by hand in a fixed order of fields. Texts from the device go through JsonString, so quotes
// in them cannot break the document.
std::string CapabilitiesJson(const gnmi::CapabilityResponse& response) {
  std::string out = "{\"gnmi_version\":" + JsonString(response.gnmi_version()) + ",\"supported_encodings\":[";
  for (int i = 0; i < response.supported_encodings_size(); ++i) {
    const int encoding = response.supported_encodings(i);
    if (i > 0) out += ',';
    // A known encoding is a string and an unknown one a bare number, so a reader must expect both
    // in the array, as in ["JSON",9].
    out += gnmi::Encoding_IsValid(encoding) ? JsonString(gnmi::Encoding_Name(encoding)) : std::to_string(encoding);
  }
  out += "],\"supported_models\":[";
  for (int i = 0; i < response.supported_models_size(); ++i) {
    const gnmi::ModelData& model = response.supported_models(i);
    if (i > 0) out += ',';
    // Unlike the text form, empty fields stay as empty strings, so every model has the same three
    // keys.
    out += "{\"name\":" + JsonString(model.name()) + ",\"organization\":" + JsonString(model.organization()) +
           ",\"version\":" + JsonString(model.version()) + "}";
  }
  out += "]}\n";
  return out;
}

}  // namespace probe
