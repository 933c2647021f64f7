// `gnmi set --update PATH=VALUE` of arbitrary bytes: split, built into a
// SetRequest, its non-JSON texts taken as strings where the leaf takes one,
// and checked against the catalogue. The oracles: the split gives back the
// argument it came from, and a change the model accepts carries a value that
// is JSON, as the device is told it is.
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmd/gnmi/set.h"
#include "generated/openconfig/yang.h"
#include "gnmiclient/client.h"
#include "nucleus/setValidation.h"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  openconfig::Init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string argument(reinterpret_cast<const char*>(data), size);
  auto split = probe::SplitPathValue(argument);
  if (!split.ok()) return 0;
  if (split->path + "=" + split->value != argument) fail("the split loses bytes", argument);
  gnmi::SetOptions options;
  options.Changes.push_back({gnmi::SetOperation::Update, split->path, split->value});
  auto request = gnmi::NewSetRequest(options);
  if (!request.ok()) return 0;
  nucleus::TakeTextsAsStrings(*request);
  if (!nucleus::ValidateSetRequest(*request).empty()) return 0;
  for (const gnmi::Update& update : request->update()) {
    const std::string& json = update.val().json_ietf_val();
    simdjson::dom::parser parser;
    simdjson::dom::element element;
    if (parser.parse(simdjson::padded_string(json)).get(element) != simdjson::SUCCESS) {
      fail("an accepted change's value is not JSON", argument + "\n" + json);
    }
  }
  return 0;
}
