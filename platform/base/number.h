#pragma once

#include <string>

namespace base {

// FormatDouble returns the shortest decimal text that reads back as v, in the
// %v form: plain notation ("0", "100", "0.1", "123456789") while the decimal
// exponent e of the first digit satisfies -4 <= e < 21, otherwise exponent
// notation with a sign and at least two exponent digits ("1e+21", "1e-07",
// "1.5e-05"). "-0" for negative zero; "NaN", "+Inf", "-Inf". Never fails.
std::string FormatDouble(double v);

}  // namespace base
