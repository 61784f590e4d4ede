#include "platform/text/number_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace qd::text {

namespace {

// The most digit places a single-precision value may take in plain form (BASIC's rule: a
// value is written plainly when 7 digit places show it as exactly as the exponent form).
constexpr int kSingleDigits = 7;

std::string sign_of(double value) { return value < 0 ? "-" : " "; }

}  // namespace

std::string whole_to_text(std::int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string real_to_text(float value) {
  const double v = value;
  if (v == 0) return " 0";
  if (std::isnan(v)) return " NaN";
  if (std::isinf(v)) return sign_of(v) + "Inf";

  // "d.dddddde+XX": the 7 significant digits, rounded, and the decimal exponent.
  char scientific[32];
  std::snprintf(scientific, sizeof scientific, "%.*e", kSingleDigits - 1, std::fabs(v));
  std::string digits = scientific[0] + std::string(scientific + 2, kSingleDigits - 1);
  const int exponent = std::atoi(scientific + kSingleDigits + 2);
  digits.erase(digits.find_last_not_of('0') + 1);
  const int count = static_cast<int>(digits.size());

  const int plain_places = exponent >= 0 ? std::max(exponent + 1, count) : count - exponent - 1;
  std::string text = sign_of(v);
  if (plain_places > kSingleDigits) {
    text += digits.substr(0, 1);
    if (count > 1) text += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    text += exponent < 0 ? "E-" : "E+";
    text += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
  } else if (exponent < 0) {
    text += "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (count <= exponent + 1) {
    text += digits + std::string(static_cast<std::size_t>(exponent + 1 - count), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return text;
}

std::int64_t round_half_even(double value) {
  const double below = std::floor(value);
  const double fraction = value - below;
  // Every double from 2^53 up is an even whole number, so only smaller ones can be odd.
  const bool odd = std::fabs(below) < 9007199254740992.0 && static_cast<std::int64_t>(below) % 2 != 0;
  const bool up = fraction > 0.5 || (fraction == 0.5 && odd);
  const double rounded = up ? below + 1 : below;

  // Beyond the whole-number range the nearest end is taken; NaN has no neighbour and gives 0.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (std::isnan(rounded)) return 0;
  if (rounded >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (rounded < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

}  // namespace qd::text
