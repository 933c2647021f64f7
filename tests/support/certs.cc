/*
 * Joins a name to GNMI_CERTS_DIR without checking that the file exists.
 */
#include "tests/support/certs.h"

namespace testsupport {

std::string CertPath(std::string_view name) { return std::string(GNMI_CERTS_DIR) + "/" + std::string(name); }

}  // namespace testsupport
