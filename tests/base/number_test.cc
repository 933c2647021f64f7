/*
 * Checks that FormatDouble and FormatFloat write the shortest digits that identify a value, and
 * where they switch between plain and exponent form.
 */
#include "platform/base/number.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

namespace base {
namespace {

TEST(FormatDoubleTest, ShortestTextInPlainOrExponentForm) {
  // The rows sit around both switches: 999999.5 is plain but 1e6 is not, and 0.0001 is plain but
  // 1e-5 is not. Exponents carry a sign and at least two digits, and negative zero keeps its sign.
  const struct {
    double value;
    const char* text;
  } kCases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {100, "100"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1.0 / 3, "0.3333333333333333"},
      {123456, "123456"},
      {999999.5, "999999.5"},
      {1e6, "1e+06"},
      {123456789, "1.23456789e+08"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {1e-5, "1e-05"},
      {1e-7, "1e-07"},
      {-1.25e-7, "-1.25e-07"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;
}

TEST(FormatFloatTest, ShortestDigitsOfTheFloatItself) {
  // Widening to double first would write 0.1f as 0.10000000149011612.
  const struct {
    float value;
    const char* text;
  } kCases[] = {
      {0.1f, "0.1"},  // not the double nearest to 0.1f
      {16777216.0f, "1.6777216e+07"},
      {2.5f, "2.5"},
      {-0.0f, "-0"},
      {1.5e-7f, "1.5e-07"},
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.text;
}

TEST(FormatDoubleTest, ReadsBackToTheSameValue) {
  // Exact equality is intended. 0.1 + 0.2 needs 17 digits, 0.30000000000000004, and
  // 9007199254740993 is already rounded to ...992 as a literal.
  for (double v : {0.1 + 0.2, 1e-300, 9007199254740993.0, 2.2250738585072014e-308, 4.35e15}) {
    EXPECT_EQ(std::strtod(FormatDouble(v).c_str(), nullptr), v) << FormatDouble(v);
  }
}

}  // namespace
}  // namespace base
