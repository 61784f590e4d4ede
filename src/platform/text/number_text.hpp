#pragma once

#include <cstdint>
#include <string>

namespace qd::text {

// Whole number to text: a blank for zero and positive numbers or a minus sign, then the
// digits (5 -> " 5", -5 -> "-5").
std::string whole_to_text(std::int64_t value);

// Single-precision real to text: the same leading blank or minus, at most 7 significant
// digits, no zero before the point, no trailing zeros or point (0.3f -> " .3", 1.0f -> " 1");
// values 7 digits cannot hold are written with an exponent: " 1E+08", " 1.234568E-09".
// "Hold" is BASIC's rule: plain form when it needs at most 7 digit places, leading zeros
// after the point included (1234567 -> " 1234567", 1e-7f -> " .0000001", 1e7f -> " 1E+07",
// 1.5e-7f -> " 1.5E-07"); the exponent has a sign and at least two digits.
std::string real_to_text(float value);

// Rounds to the nearest whole number, halves to the even neighbour (8.5 -> 8, 9.5 -> 10).
std::int64_t round_half_even(double value);

}  // namespace qd::text
