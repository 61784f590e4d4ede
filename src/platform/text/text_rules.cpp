/*
 * Byte-wise text helpers that return fresh strings, so a result outlives the text it was taken
 * from. Case is folded by one ASCII-only helper, which keeps the outcome independent of the
 * locale.
 */
#include "platform/text/text_rules.hpp"

#include <algorithm>

namespace qd::text {

namespace {

char upper_byte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string trim_left(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(s.substr(first));
}

std::string trim_right(std::string_view s) {
  const auto last = s.find_last_not_of(' ');
  // `last` is an index, hence the + 1 to make a length: "ab  " gives last = 1 and keeps 2 bytes.
  return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

std::string trim(std::string_view s) { return trim_left(trim_right(s)); }

std::string upper(std::string_view s) {
  std::string result(s);
  std::transform(result.begin(), result.end(), result.begin(), upper_byte);
  return result;
}

std::string left(std::string_view s, long n) {
  if (n <= 0) return {};
  return std::string(s.substr(0, static_cast<std::size_t>(n)));
}

std::string right(std::string_view s, long n) {
  if (n <= 0) return {};
  // Clamping first keeps the unsigned subtraction below from wrapping: right("abc", 5) takes 3
  // bytes from offset 0.
  const auto count = std::min(s.size(), static_cast<std::size_t>(n));
  return std::string(s.substr(s.size() - count));
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The sizes must match first, as std::equal takes no end for `b`.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return upper_byte(x) == upper_byte(y); });
}

}  // namespace qd::text
