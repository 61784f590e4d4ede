#include "platform/terminal/tty/terminfo.hpp"

#include <string>

#include <gtest/gtest.h>

namespace qd::term {
namespace {

// A count of 1 in an ANSI form goes out without the number (ECMA-48 defaults it); other
// counts and other forms go out as terminfo fills them in.
TEST(AppendCounted, LeavesOutACountOfOneInAnsiForms) {
  const struct {
    const char* capability;
    const char* single;
    int count;
    const char* bytes;
  } cases[] = {
      {"\x1b[%p1%d@", "", 1, "\x1b[@"},       {"\x1b[%p1%d@", "", 12, "\x1b[12@"},
      {"\x1b[%p1%dP", "\x1b[P", 1, "\x1b[P"}, {"\x1b[%p1%dC", "", 1, "\x1b[C"},
      {"\x1b[%p1%dL", "", 10, "\x1b[10L"},    {"", "\x1b[M", 3, "\x1b[M\x1b[M\x1b[M"},
      {"\x1b&a%p1%dC", "", 1, "\x1b&a1C"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_counted(out, c.capability, c.single, c.count);
    EXPECT_EQ(out, c.bytes) << c.capability << " x " << c.count;
  }
}

}  // namespace
}  // namespace qd::term
