#pragma once

#include <string>

namespace base {

// FormatDouble returns the shortest decimal text that reads back as v, in the
// %v form: plain notation ("0", "100", "0.1", "123456") while the decimal
// exponent e of the first digit satisfies -4 <= e < 6, otherwise exponent
// notation with a sign and at least two exponent digits ("1e+06", "1e+21",
// "1e-07", "1.5e-05"). "-0" for negative zero; "NaN", "+Inf", "-Inf". Never
// fails.
std::string FormatDouble(double v);

// FormatFloat is FormatDouble for a 32-bit value: the shortest text that reads
// back as the same float (0.1f gives "0.1"), in the same layout.
std::string FormatFloat(float v);

}  // namespace base
