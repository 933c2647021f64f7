#include "cmd/gnmi/capabilities.h"

#include <gtest/gtest.h>

namespace probe {
namespace {

// The text layout, and a device's texts escaped: a model whose organization
// holds terminal controls and a line end cannot forge a line or retitle the
// reader's terminal.
TEST(CapabilitiesTest, TextListsModelsWithTheDevicesTextsEscaped) {
  gnmi::CapabilityResponse response;
  response.set_gnmi_version("0.7.0");
  response.add_supported_encodings(gnmi::JSON_IETF);
  response.add_supported_encodings(static_cast<gnmi::Encoding>(99));  // one this build does not know
  gnmi::ModelData* plain = response.add_supported_models();
  plain->set_name("openconfig-interfaces");
  plain->set_version("2.4.3");
  plain->set_organization("OpenConfig working group");
  gnmi::ModelData* hostile = response.add_supported_models();
  hostile->set_name("evil\x1b]0;owned\x07");
  hostile->set_organization("org\r\n  forged-model 1.0");
  response.add_supported_models()->set_name("bare");
  EXPECT_EQ(CapabilitiesText(response),
            "gNMI version: 0.7.0\n"
            "Encodings: JSON_IETF 99\n"
            "Models (3):\n"
            "  openconfig-interfaces 2.4.3, OpenConfig working group\n"
            "  evil\\x1b]0;owned\\a, org\\r\\n  forged-model 1.0\n"
            "  bare\n");
}

}  // namespace
}  // namespace probe
