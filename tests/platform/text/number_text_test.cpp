/*
 * Pins down the exact text of numbers, whole and single-precision, and the rounding of doubles to
 * integers. Each test runs a table of values and expected results, chosen mostly at the edges:
 * where plain form gives way to an exponent, where a type's range ends, and where a value lies
 * halfway.
 */
#include "platform/text/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace qd::text {
namespace {

// A non-negative number has a space where the minus would go. The smallest 64-bit value is
// included because its magnitude does not fit the signed type.
TEST(WholeToText, SignPlaceThenDigits) {
  const struct {
    std::int64_t value;
    const char* expected;
  } cases[] = {
      {0, " 0"},
      {5, " 5"},
      {-5, "-5"},
      {32767, " 32767"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_to_text(c.value), c.expected) << c.value;
  }
}

// Zero loses its sign, and a fraction has no 0 before the point. Seven places is the limit: 2/3
// rounds to .6666667, and 1e-7 still fits as .0000001.
TEST(RealToText, PlainFormWithinSevenDigitPlaces) {
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {0.3f, " .3"},
      {-0.25f, "-.25"},
      {100.0f, " 100"},
      {123.456f, " 123.456"},
      {3.14159265f, " 3.141593"},
      {2.0f / 3.0f, " .6666667"},
      {1234567.0f, " 1234567"},
      {9999999.0f, " 9999999"},
      {0.001f, " .001"},
      {1e-7f, " .0000001"},
      {-1.25e-5f, "-.0000125"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(real_to_text(c.value), c.expected) << c.value;
  }
}

// Size alone does not decide: 1.5e-7 is larger than 1e-7 but needs eight decimal places, so it
// takes an exponent. Digits are still rounded to seven, 12345678 becoming 1.234568E+07.
TEST(RealToText, ExponentFormBeyondSevenDigitPlaces) {
  const struct {
    float value;
    const char* expected;
  } cases[] = {
      {1e7f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1e8f, " 1E+08"},
      {-1e8f, "-1E+08"},
      {1e-8f, " 1E-08"},
      {1.5e-7f, " 1.5E-07"},
      {1.234568e-9f, " 1.234568E-09"},
      {-2.5e-10f, "-2.5E-10"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(real_to_text(c.value), c.expected) << c.value;
  }
}

// The anti-alias read-out divides the scroll value 0..10 by 10 in single precision.
TEST(RealToText, AntiAliasTenths) {
  const char* expected[] = {" 0",  " .1", " .2", " .3", " .4", " .5",
                            " .6", " .7", " .8", " .9", " 1"};
  for (int tenths = 0; tenths <= 10; ++tenths) {
    EXPECT_EQ(real_to_text(static_cast<float>(tenths) / 10.0f), expected[tenths]) << tenths;
  }
}

TEST(RealToText, ValuesBasicCannotHoldAreNamed) {
  EXPECT_EQ(real_to_text(std::numeric_limits<float>::infinity()), " Inf");
  EXPECT_EQ(real_to_text(-std::numeric_limits<float>::infinity()), "-Inf");
  EXPECT_EQ(real_to_text(std::numeric_limits<float>::quiet_NaN()), " NaN");
}

// Just below a half, 0.49999999999999994 must give 0, though adding 0.5 in double precision would
// round up to 1. Values beyond the 64-bit range stop at its ends, and NaN gives 0.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    std::int64_t expected;
  } cases[] = {
      {8.5, 8},   {9.5, 10},   {0.5, 0},   {1.5, 2},   {2.5, 2},    {3.5, 4},
      {-0.5, 0},  {-1.5, -2},  {-2.5, -2}, {2.4, 2},   {2.6, 3},    {-2.6, -3},
      {0.0, 0},   {7.0, 7},    {0.49999999999999994, 0},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_half_even(c.value), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace qd::text
