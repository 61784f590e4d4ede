/*
 * Parses the delay setting, falling back to a default, and stretches a delay into the wait used
 * for input.
 */
#include "platform/terminal/tty/escape_delay.hpp"

#include <charconv>
#include <cstring>

namespace qd::term {
namespace {

constexpr int kDefaultDelayMs = 100;
constexpr int kLongestDelayMs = 10000;

}  // namespace

int escape_delay_ms(const char* value) {
  if (value == nullptr || *value == '\0') return kDefaultDelayMs;
  const char* end = value + std::strlen(value);
  int delay = 0;
  const auto [stop, error] = std::from_chars(value, end, delay);
  // The whole text must be the number: "50ms" stops early and gives 100, as does an overflow.
  if (error != std::errc() || stop != end || delay < 0 || delay > kLongestDelayMs) return kDefaultDelayMs;
  return delay;
}

// Whole-number division: 100 gives 125, but 3 stays 3.
int escape_wait_ms(int delay_ms) { return delay_ms + delay_ms / 4; }

}  // namespace qd::term
