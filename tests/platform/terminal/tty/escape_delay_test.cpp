/*
 * Checks that a delay given as text is read as milliseconds, with 100 for null or unusable text.
 */
#include "platform/terminal/tty/escape_delay.hpp"

#include <gtest/gtest.h>

namespace qd::term {
namespace {

TEST(EscapeDelay, ComesFromEscdelayOrIsAHundredMilliseconds) {
  // Zero counts as a value, 10000 is the last accepted, and "50ms" falls back whole instead of
  // giving 50.
  const struct {
    const char* value;
    int want;
  } cases[] = {
      {nullptr, 100}, {"", 100},   {"25", 25},    {"0", 0},       {"10000", 10000},
      {"10001", 100}, {"-5", 100}, {"50ms", 100}, {" 50", 100},   {"99999999999", 100},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_delay_ms(c.value), c.want) << (c.value ? c.value : "unset");
}

}  // namespace
}  // namespace qd::term
