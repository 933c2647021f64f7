#pragma once

#include <string>
#include <string_view>

#include "cmd/gnmi/connection.h"

namespace probe {

// What a failed call's error text likely means for the settings it was made
// with, as " (hint: ...)" naming the option to try, or "" when nothing is
// likely: a plaintext call meeting a TLS device, TLS meeting a plaintext
// device, a device that demands a client certificate, a certificate for
// another name or of another CA.
std::string ConnectionHint(const Connection& connection, std::string_view error);

}  // namespace probe
