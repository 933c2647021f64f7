#pragma once

// The value renderers behind StrVal (gnmiclient/operation.h); for the
// toolkit's own files and their tests only.

#include <string>

#include "platform/gnmi/gnmi.pb.h"

namespace gnmi {

// digits x 10^-precision: "123.45", "-0.5", "7.0"; precisions above 18 in
// exponent form ("5e-20"), since 10^p no longer fits 64 bits.
std::string strDecimal64(const Decimal64& d);

// "[" + StrVal of each element joined by ", " + "]".
std::string strLeaflist(const ScalarArray& v);

}  // namespace gnmi
