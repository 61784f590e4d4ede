/*
 * Checks that a regular file has one identity under all the spellings tried, and that
 * directory_status gives the system's reason for a directory that cannot be used. Both tests build
 * their entries in a temporary directory; the second also needs a child process.
 */
#include "platform/os/file_identity.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "support/temp_dir.hpp"

namespace qd::os {
namespace {

TEST(FileIdentity, EverySpellingOfAFileNamesOneIdentity) {
  test::TempDir dir;
  dir.write("a.pov", "x");
  dir.write("b.pov", "x");
  mkdir(dir.file("sub").c_str(), 0755);
  EXPECT_EQ(symlink("a.pov", dir.file("link.pov").c_str()), 0);
  const auto a = regular_file_id(dir.file("a.pov"));
  // Stops here if there is no identity, since the comparisons below would then prove nothing.
  ASSERT_TRUE(a);
  for (const char* spelling : {"./a.pov", "sub/../a.pov", "link.pov", "sub/../link.pov"}) {
    EXPECT_EQ(regular_file_id(dir.file(spelling)), a) << spelling;
  }
  EXPECT_NE(regular_file_id(dir.file("b.pov")), a);
  // A directory, a missing name and a path that goes through a file all yield no identity.
  for (const char* none : {"sub", "missing", "a.pov/x"}) EXPECT_FALSE(regular_file_id(dir.file(none))) << none;
}

TEST(DirectoryStatus, ARemovedDirectoryIsGoneEvenWhileTheProcessStandsInIt) {
  test::TempDir dir;
  dir.write("file", "x");
  EXPECT_TRUE(directory_status(dir.path(), "here").ok());
  EXPECT_EQ(directory_status(dir.file("missing"), "here").reason, "here: No such file or directory");
  EXPECT_EQ(directory_status(dir.file("file"), "here").error, ENOTDIR);
  const std::string gone = dir.file("gone");
  mkdir(gone.c_str(), 0755);
  // The working directory belongs to the whole process, so the move happens in a child and the
  // other tests keep theirs.
  const test::ChildRun run = test::run_in_child([&] {
    if (chdir(gone.c_str()) != 0 || rmdir(gone.c_str()) != 0) return std::string("no setup");
    // On Linux a plain stat of "." still succeeds in a removed directory, so this case needs more
    // than that to be noticed.
    return directory_status(".", "Start directory").reason;
  });
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.output, "Start directory: No such file or directory");
}

}  // namespace
}  // namespace qd::os
