#include "platform/os/rescue_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/os/unsaved_copy.hpp"
#include "support/held_rescue.hpp"
#include "support/temp_dir.hpp"

namespace qd::os {
namespace {

// $XDG_STATE_HOME set for one test, and put back after it.
class StateHome {
 public:
  explicit StateHome(const std::string& path) {
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_ = old;
    setenv("XDG_STATE_HOME", path.c_str(), 1);
  }
  ~StateHome() {
    if (old_) setenv("XDG_STATE_HOME", old_->c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
  }

 private:
  std::optional<std::string> old_;
};

ino_t inode_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The first text takes the first free place beside the file, never replacing a file there;
// each later text replaces it whole by a new file; remove takes only this one's file.
TEST(RescueFile, TakesAFreePlaceAndReplacesItsOwnTextWhole) {
  test::TempDir dir;
  const StateHome state(dir.file("state"));
  const std::string scene = dir.file("scene.pov");
  dir.write(".scene.pov.quillard.rescue", "a rescue of a Quillard that is gone");

  RescueFile mine(scene);
  ASSERT_TRUE(mine.keep("one").ok());
  EXPECT_EQ(mine.where(), dir.file(".scene.pov.quillard.rescue.1"));
  EXPECT_EQ(dir.read(".scene.pov.quillard.rescue.1"), "one");
  struct stat info {};
  ASSERT_EQ(::stat(mine.where().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const ino_t first = inode_of(mine.where());
  ASSERT_TRUE(mine.keep("two, longer").ok());
  EXPECT_EQ(dir.read(".scene.pov.quillard.rescue.1"), "two, longer");
  EXPECT_NE(inode_of(mine.where()), first) << "the text was rewritten in place, not replaced whole";

  RescueFile second(scene);
  ASSERT_TRUE(second.keep("second").ok());
  EXPECT_EQ(second.where(), dir.file(".scene.pov.quillard.rescue.2"));

  mine.remove();
  EXPECT_EQ(mine.where(), "");
  EXPECT_FALSE(dir.exists(".scene.pov.quillard.rescue.1"));
  EXPECT_EQ(dir.read(".scene.pov.quillard.rescue"), "a rescue of a Quillard that is gone");
  EXPECT_EQ(dir.read(".scene.pov.quillard.rescue.2"), "second");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{".scene.pov.quillard.rescue", ".scene.pov.quillard.rescue.2"}))
      << "a file of the rewrites was left";
}

// A file whose directory takes no file gets its rescue in the state directory, made for the
// user alone, under a name made of the whole path.
TEST(RescueFile, GoesToTheStateDirectoryWhenTheFilesDirectoryTakesNone) {
  test::TempDir dir;
  const StateHome state(dir.file("state"));
  const std::string scene = dir.file("gone/scene.pov");
  RescueFile rescue(scene);
  ASSERT_TRUE(rescue.keep("text").ok());
  std::string encoded;
  for (const char c : scene) encoded += c == '/' ? '%' : c;
  EXPECT_EQ(rescue.where(), dir.file("state/quillard/" + encoded + ".quillard.rescue"));
  EXPECT_EQ(dir.read("state/quillard/" + encoded + ".quillard.rescue"), "text");
  struct stat info {};
  ASSERT_EQ(::stat(dir.file("state/quillard").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const auto found = find_rescues(scene, 100);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, rescue.where());
}

// Names too long for a suffix are cut and end in a digest of the whole name, so that two
// long names with the same start keep apart and every name fits the system's 255 bytes.
TEST(RescueNames, LongNamesAreCutAndStillTellTheirFile) {
  const std::string start(240, 'n');
  const std::string names[] = {start + "-one.pov", start + "-two.pov"};
  std::set<std::string> seen;
  for (const std::string& name : names) {
    for (const std::string& path : rescue_paths("/d/" + name)) {
      const std::string leaf = std::filesystem::path(path).filename();
      EXPECT_LE(leaf.size(), 255u) << leaf;
      EXPECT_TRUE(leaf.starts_with("." + start.substr(0, 200)) || leaf.starts_with("%d%" + start.substr(0, 200)))
          << leaf;
      EXPECT_TRUE(seen.insert(path).second) << "two files share " << path;
    }
    for (const std::string& copy : unsaved_copy_names(name)) {
      EXPECT_LE(copy.size(), 255u) << copy;
      EXPECT_TRUE(copy.starts_with(start.substr(0, 200))) << copy;
      EXPECT_TRUE(seen.insert(copy).second) << "two files share " << copy;
    }
  }
  EXPECT_EQ(unsaved_copy_names("scene.pov")[0], "scene.pov.save");
  EXPECT_EQ(unsaved_copy_names("scene.pov")[2], "scene.pov.save.2");
  EXPECT_EQ(std::filesystem::path(rescue_paths("/d/scene.pov")[0]).filename(), ".scene.pov.quillard.rescue");
}

// find_rescues: a rescue a live Quillard holds is told apart, with its process id; the
// others are read, a NAME.save beside the file too, newest first. remove_rescue leaves the
// held one.
TEST(FindRescues, TellsAHeldOneFromOnesLeftBehind) {
  test::TempDir dir;
  const StateHome state(dir.file("state"));
  const std::string scene = dir.file("scene.pov");
  dir.write(".scene.pov.quillard.rescue", "left by a crash");
  dir.write("scene.pov.save", "left at a quit");
  const timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.file(".scene.pov.quillard.rescue").c_str(), times, 0), 0);

  std::optional<test::HeldRescue> held;
  held.emplace(scene, "being edited");
  ASSERT_TRUE(held->kept());
  const pid_t holder = held->pid();

  const std::vector<FoundRescue> found = find_rescues(scene, 100);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found.back().path, dir.file(".scene.pov.quillard.rescue")) << "the oldest is not last";
  EXPECT_EQ(found.back().bytes, "left by a crash");
  EXPECT_EQ(found.back().modified, 1000);
  EXPECT_FALSE(found.back().held);
  std::optional<FoundRescue> live, copy;
  for (const FoundRescue& f : found) {
    if (f.path == dir.file(".scene.pov.quillard.rescue.1")) live = f;
    if (f.path == dir.file("scene.pov.save")) copy = f;
  }
  ASSERT_TRUE(live && copy);
  EXPECT_TRUE(live->held);
  EXPECT_EQ(live->holder, holder);
  EXPECT_EQ(copy->bytes, "left at a quit");
  EXPECT_FALSE(copy->held);

  remove_rescue(live->path);
  EXPECT_TRUE(dir.exists(".scene.pov.quillard.rescue.1")) << "a live rescue was removed";
  remove_rescue(found.back().path);
  EXPECT_FALSE(dir.exists(".scene.pov.quillard.rescue"));

  held.reset();
  // Its Quillard gone, the rescue file is left, and no longer held.
  const auto after = find_rescues(scene, 100);
  ASSERT_EQ(after.size(), 2u);
  for (const FoundRescue& f : after) EXPECT_FALSE(f.held) << f.path;
}

// A copy of the unsaved text goes to the first directory that takes it, under a name no
// file has; each directory that takes none is named with the reason.
TEST(UnsavedCopy, TakesTheFirstDirectoryThatTakesItAndNamesTheOthers) {
  test::TempDir dir;
  dir.write("scene.pov.save", "older");
  const UnsavedCopy copy = write_unsaved_copy({dir.file("gone"), dir.path()}, "scene.pov", "text");
  ASSERT_TRUE(copy.path);
  EXPECT_EQ(*copy.path, dir.file("scene.pov.save.1"));
  EXPECT_EQ(dir.read("scene.pov.save.1"), "text");
  EXPECT_EQ(dir.read("scene.pov.save"), "older");
  ASSERT_EQ(copy.refused.size(), 1u);
  EXPECT_EQ(copy.refused[0], dir.file("gone") + ": No such file or directory");

  const UnsavedCopy none = write_unsaved_copy({dir.file("gone"), dir.file("scene.pov.save")}, "x", "text");
  EXPECT_FALSE(none.path);
  EXPECT_EQ(none.refused.size(), 2u);
}

}  // namespace
}  // namespace qd::os
