/*
 * Runs small real commands through run_for_output and checks what comes back: the exit status, the
 * two output streams, and the reason when a command cannot start or is cut off. Each test makes
 * its own call and then reads the result, so they depend only on the usual shell tools being
 * present.
 */
#include "platform/os/command_output.hpp"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

namespace qd::os {
namespace {

TEST(CommandOutput, CollectsOutputAndErrorApartWithTheStatus) {
  const CommandOutput r = run_for_output({"sh", "-c", "echo out; echo err >&2; exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "out\n");
  EXPECT_EQ(r.err, "err\n");
  EXPECT_FALSE(r.succeeded());
}

TEST(CommandOutput, WordsReachTheProgramWithNoShellBetween) {
  // printf repeats its format for each remaining word, so every argument shows up with its own bar
  // and a split or expanded one would be seen.
  const CommandOutput r = run_for_output({"printf", "%s|", "$(echo hi)", "a b", "'q'", "`x`"});
  EXPECT_TRUE(r.succeeded()) << r.reason;
  EXPECT_EQ(r.out, "$(echo hi)|a b|'q'|`x`|");
}

TEST(CommandOutput, StandardInputIsEmptyAndSettingsReplaceOrDropVariables) {
  setenv("QD_OUTPUT_TEST", "old", 1);
  setenv("QD_OUTPUT_GONE", "here", 1);
  // An inherited input could make cat wait or add text. The form ${NAME-unset} prints "unset" only
  // for a variable that is absent, not for an empty one.
  const CommandOutput r =
      run_for_output({"sh", "-c", "cat; printf '%s,%s' \"$QD_OUTPUT_TEST\" \"${QD_OUTPUT_GONE-unset}\""},
                     {{"QD_OUTPUT_TEST", "new"}}, 30000, 1000, {"QD_OUTPUT_GONE"});
  unsetenv("QD_OUTPUT_TEST");
  unsetenv("QD_OUTPUT_GONE");
  EXPECT_TRUE(r.succeeded()) << r.reason;
  EXPECT_EQ(r.out, "new,unset");
}

TEST(CommandOutput, AMissingProgramIsNamedWithTheReason) {
  const CommandOutput r = run_for_output({"quillard-no-such-program"});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.reason, "quillard-no-such-program: No such file or directory");
}

TEST(CommandOutput, ACommandThatDoesNotEndInTimeIsKilledWithItsGroup) {
  const auto start = std::chrono::steady_clock::now();
  // The grandchild holds the output open: the wait must not depend on it ending.
  const CommandOutput r = run_for_output({"sh", "-c", "sleep 30 & sleep 30"}, {}, 300);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, -1);
  // The limit of 300 ms is worded in whole seconds as 1 s, not 0.
  EXPECT_EQ(r.reason, "sh: did not answer within 1 s");
}

TEST(CommandOutput, OutputBeyondTheLimitIsDropped) {
  const CommandOutput r = run_for_output({"sh", "-c", "head -c 100000 /dev/zero"}, {}, 30000, 1000);
  // Passing the limit is no failure: the command writes 100000 bytes, 1000 are kept, and it still
  // ends with success.
  EXPECT_TRUE(r.succeeded());
  EXPECT_EQ(r.out.size(), 1000u);
}

}  // namespace
}  // namespace qd::os
