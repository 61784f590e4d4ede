/*
 * Checks listing, classifying, comparing and reading files, and the two functions that work on
 * path text alone. The fixture rebuilds the same directory for each of its tests, with regular
 * files, directories, hidden names, links and a FIFO, so an entry added in SetUp can change the
 * expected lists of the listing tests. The reads of special files run in a child process, because
 * a mistake there could block for good. The path tests need no directory and use no fixture.
 */
#include "platform/os/file_service.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "support/temp_dir.hpp"

namespace qd::os {
namespace {

using Names = std::vector<std::string>;

// A directory holding one of each kind of entry that a listing must sort out.
class FileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names differ in case, include a byte above 127 and are created out of order, so a
    // listing sorted by locale or not at all would fail.
    for (const char* name : {"b.pov", "A.POV", "a.pov", ".hidden", "\xE9t\xE9.pov", "Z"}) {
      dir_.write(name, "x");
    }
    mkdir(dir_.file("sub").c_str(), 0755);
    mkdir(dir_.file("Sub two").c_str(), 0755);
    mkdir(dir_.file(".git").c_str(), 0755);
    dir_.write("sub/inner.pov", "x");
    EXPECT_EQ(symlink("b.pov", dir_.file("link.pov").c_str()), 0);
    EXPECT_EQ(symlink("sub", dir_.file("dirlink").c_str()), 0);
    // The target does not exist, so the link is neither a file nor a directory to whoever follows
    // it, and both listings must leave it out.
    EXPECT_EQ(symlink("missing", dir_.file("dangling").c_str()), 0);
    EXPECT_EQ(symlink("b.pov", dir_.file(".hiddenlink").c_str()), 0);
    mkfifo(dir_.file("fifo").c_str(), 0644);
  }

  qd::test::TempDir dir_;
};

TEST_F(FileServiceTest, ListsOrdinaryFilesInByteOrder) {
  const ListResult files = list_ordinary_files(dir_.path());
  EXPECT_TRUE(files.status.ok()) << files.status.reason;
  // Capitals come before small letters and the byte \xE9 after both. link.pov is listed because
  // its target is a regular file; the FIFO is not.
  EXPECT_EQ(files.names, (Names{"A.POV", "Z", "a.pov", "b.pov", "link.pov", "\xE9t\xE9.pov"}));
}

TEST_F(FileServiceTest, ListsSubdirectoriesInByteOrder) {
  const ListResult directories = list_subdirectories(dir_.path());
  EXPECT_TRUE(directories.status.ok()) << directories.status.reason;
  // By first byte, S is 0x53, d is 0x64 and s is 0x73. dirlink counts through its target, and .git
  // is left out as hidden.
  EXPECT_EQ(directories.names, (Names{"Sub two", "dirlink", "sub"}));
}

TEST_F(FileServiceTest, ListingReportsTheSystemsReason) {
  // One path is missing and the other is a file, so opening either as a directory fails, with
  // ENOENT and ENOTDIR.
  for (const std::string& path : {dir_.file("nothing"), dir_.file("b.pov")}) {
    const ListResult files = list_ordinary_files(path);
    const ListResult directories = list_subdirectories(path);
    EXPECT_FALSE(files.status.ok());
    EXPECT_TRUE(files.names.empty());
    EXPECT_EQ(directories.status.reason, files.status.reason);
  }
  EXPECT_EQ(list_ordinary_files(dir_.file("nothing")).status.reason,
            dir_.file("nothing") + ": No such file or directory");
  EXPECT_EQ(list_ordinary_files(dir_.file("b.pov")).status.error, ENOTDIR);
}

TEST_F(FileServiceTest, OrdinaryFileIsARegularFileWithoutADotName) {
  const struct {
    const char* name;
    bool ordinary;
  } cases[] = {
      {"b.pov", true},      {"link.pov", true}, {"sub/inner.pov", true}, {".hidden", false},
      {".hiddenlink", false}, {"sub", false},     {"dirlink", false},      {"dangling", false},
      {"fifo", false},      {"nothing", false},
  };
  for (const auto& row : cases) {
    // For a link, the dot is looked for in its own name and the kind in its target: .hiddenlink is
    // refused although it leads to b.pov.
    EXPECT_EQ(is_ordinary_file(dir_.file(row.name)), row.ordinary) << row.name;
  }
}

TEST_F(FileServiceTest, SameFileHoweverItIsSpelt) {
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {dir_.file("b.pov"), dir_.file("sub/../b.pov"), true},
      {dir_.file("b.pov"), dir_.file("link.pov"), true},
      {dir_.file("b.pov"), dir_.file("a.pov"), false},
      {dir_.file("a.pov"), dir_.file("A.POV"), false},
      {dir_.file("missing"), dir_.file("missing"), false},
  };
  // A missing file is not the same as itself, since there is no file to compare even when both
  // paths are equal.
  for (const auto& row : cases) EXPECT_EQ(same_file(row.a, row.b), row.same) << row.a << " " << row.b;
}

TEST_F(FileServiceTest, ReadFileRefusesWhatIsNotARegularFileWithoutWaiting) {
  const struct {
    const char* name;
    int error;
    const char* reason;
  } cases[] = {
      {"sub", EISDIR, "Is a directory"},
      {"fifo", EINVAL, "Not a regular file"},
      {"nothing", ENOENT, "No such file or directory"},
  };
  for (const auto& row : cases) {
    // In a child, so that a read waiting on the FIFO ends the test instead of stalling it.
    const qd::test::ChildRun run = qd::test::run_in_child([&] {
      // Opening a FIFO to read normally waits for a writer, and none ever comes here.
      const ReadResult read = read_file(dir_.file(row.name), 100);
      return std::to_string(read.status.error) + ":" + read.status.reason + ":" + read.bytes;
    });
    ASSERT_TRUE(run.finished) << row.name;
    // The closing colon is followed by nothing, which shows that no bytes came with the error.
    EXPECT_EQ(run.output,
              std::to_string(row.error) + ":" + dir_.file(row.name) + ": " + row.reason + ":");
  }
}

TEST_F(FileServiceTest, ReadFileKeepsEveryByteUpToTheLimit) {
  std::string every_byte;
  // The zero byte comes first, so code that treated the content as a C string would return
  // nothing.
  for (int byte = 0; byte < 256; ++byte) every_byte.push_back(static_cast<char>(byte));
  const std::string path = dir_.write("bytes.bin", every_byte);

  const struct {
    std::size_t limit;
    std::string bytes;
    bool truncated;
  } cases[] = {
      {1000, every_byte, false},
      {256, every_byte, false},
      {255, every_byte.substr(0, 255), true},
      {0, "", true},
  };
  // The file holds 256 bytes: a limit of 256 gives it whole and not truncated, while 255 drops the
  // last byte and sets the flag. Being cut short leaves the status ok, even at a limit of 0.
  for (const auto& row : cases) {
    const ReadResult read = read_file(path, row.limit);
    EXPECT_TRUE(read.status.ok()) << read.status.reason;
    EXPECT_EQ(read.bytes, row.bytes) << row.limit;
    EXPECT_EQ(read.truncated, row.truncated) << row.limit;
  }
}

TEST(PathTest, ParentDirectoryAsPosixDirname) {
  const struct {
    const char* path;
    const char* parent;
  } cases[] = {
      {"/img/scene.pov", "/img"}, {"/img/sub/", "/img"}, {"/img", "/"}, {"/", "/"},
      {"//img", "/"},             {"img/a", "img"},     {"img//a", "img"}, {"scene.pov", "."},
      {"", "."},
  };
  // Trailing and doubled slashes are not name parts: "/img/sub/" gives "/img" and "img//a" gives
  // "img". A path without a slash gives ".".
  for (const auto& row : cases) EXPECT_EQ(parent_directory(row.path), row.parent) << row.path;
}

TEST(PathTest, JoinAddsOneSlashAndNothingElse) {
  EXPECT_EQ(join_path("/img", "my scene.pov"), "/img/my scene.pov");
  // The slash is added even after one that is there, and an empty directory gives a path from the
  // root, so callers must pass "." for the current directory.
  EXPECT_EQ(join_path("/img/", "a"), "/img//a");
  EXPECT_EQ(join_path("", "a"), "/a");
}

}  // namespace
}  // namespace qd::os
