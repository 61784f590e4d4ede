/*
 * Runs write_all_through against scripted writers, so that short counts, EINTR and failures come
 * in a fixed order. In the table test a lambda plays back the answers and collects the bytes it
 * accepts, and the returned error number and those bytes are then compared. The last test checks
 * that empty input never reaches the writer.
 */
#include "platform/os/write_all.hpp"

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qd::os {
namespace {

// One answer of a scripted write: the count it takes (at most what is asked), or -1 with
// `error`.
struct Answer {
  ssize_t count;
  int error = 0;
};

TEST(WriteAllTest, RidesOutShortWritesAndInterruptionsAndFailsOnAnErrorOrAWriteThatTakesNothing) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;  // the last one repeats
    int error;
    std::string taken;
  };
  const std::vector<Case> cases = {
      {"whole at once", {{100}}, 0, "abcdef"},
      {"a byte at a time", {{1}}, 0, "abcdef"},
      {"short, interrupted, then the rest", {{2}, {-1, EINTR}, {-1, EINTR}, {100}}, 0, "abcdef"},
      {"no room", {{2}, {-1, ENOSPC}}, ENOSPC, "ab"},
      {"takes nothing", {{3}, {0}}, EIO, "abc"},
      {"takes nothing at once", {{0}}, EIO, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string taken;
    std::size_t call = 0;
    const int error = write_all_through("abcdef", [&](const char* data, std::size_t size) -> ssize_t {
      // The index stops at the last answer, so {{1}} serves all six calls for "abcdef"; the list
      // must not be empty.
      const Answer& answer = c.answers[std::min(call++, c.answers.size() - 1)];
      if (answer.count < 0) return errno = answer.error, -1;
      // Caps the answer at what was asked, so 100 for six bytes counts as 6 and append stays
      // within data.
      const std::size_t count = std::min(size, static_cast<std::size_t>(answer.count));
      taken.append(data, count);
      return static_cast<ssize_t>(count);
    });
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(taken, c.taken);
  }
}

TEST(WriteAllTest, NothingToWriteCallsNothing) {
  int calls = 0;
  EXPECT_EQ(write_all_through("", [&](const char*, std::size_t) -> ssize_t { return ++calls, 0; }), 0);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace qd::os
