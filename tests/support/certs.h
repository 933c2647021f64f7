#pragma once

#include <string>
#include <string_view>

namespace testsupport {

// The path of a file of tests/certs (certificates and keys made by
// tests/certs/make-certs.sh), e.g. CertPath("ca.pem").
std::string CertPath(std::string_view name);

}  // namespace testsupport
