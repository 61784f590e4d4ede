/*
 * Fills temporary directories with known entries and checks that DirectoryReader returns the right
 * names, sorted, however its reading is divided. The reader is driven in a fixed order: read_some
 * until it returns false, then status, then take_sorted for the names. A second test adds a filter
 * on names and a directory that does not exist.
 */
#include "platform/os/directory_reader.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace qd::os {
namespace {

using Names = std::vector<std::string>;

Names read_in_parts(const std::string& path, DirectoryReader::Kind kind, std::size_t part) {
  DirectoryReader reader(path, kind);
  // read_some returns true while there may be more to read, so the loop body has nothing to do.
  while (reader.read_some(part)) {
  }
  // The end of the directory and a failure both end the loop; only the status tells them apart.
  EXPECT_TRUE(reader.status().ok()) << reader.status().reason;
  const NameList list = reader.take_sorted();
  Names names;
  for (std::size_t i = 0; i < list.size(); ++i) names.emplace_back(list[i]);
  return names;
}

// Names around the 16 bytes an entry holds itself: equal heads with different tails, a name
// that is the start of another, bytes above 127, in an order the directory does not keep.
TEST(DirectoryReader, ReadInPartsGivesTheSameSortedNamesAsReadAtOnce) {
  test::TempDir dir;
  Names expected;
  for (int i = 0; i < 600; ++i) {
    // 7919 shares no factor with 600, so each number from 0 to 599 comes up once, but scattered:
    // 0, 119, 238 and so on.
    const std::string n = std::to_string((i * 7919) % 600);
    for (const std::string& name : {"scene_" + n + ".pov", "abcdefghijklmnop" + n, "\xE9t\xE9_" + n}) {
      dir.write(name, "x");
      expected.push_back(name);
    }
  }
  for (const char* name : {"abcdefghijklmnop", "abcdefghijklmno", "abcdefghijklmnopq", "a", "B"}) {
    dir.write(name, "x");
    expected.emplace_back(name);
  }
  // Never added to the expected names: an entry with a leading dot must be left out.
  dir.write(".hidden", "x");
  mkdir(dir.file("sub").c_str(), 0755);
  // A link to a regular file counts as one, so its name is expected below.
  EXPECT_EQ(symlink("a", dir.file("link_to_a").c_str()), 0);
  expected.emplace_back("link_to_a");
  // std::string compares chars as unsigned bytes, which puts the names starting with \xE9 last.
  std::sort(expected.begin(), expected.end());

  for (std::size_t part : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, SIZE_MAX}) {
    EXPECT_EQ(read_in_parts(dir.path(), DirectoryReader::Kind::RegularFiles, part), expected) << part;
  }
  EXPECT_EQ(read_in_parts(dir.path(), DirectoryReader::Kind::Directories, 3), Names{"sub"});
}

TEST(DirectoryReader, KeepPicksAmongTheNamesAndFailureIsReported) {
  test::TempDir dir;
  for (const char* name : {"b.pov", "a.inc", "c.pov"}) dir.write(name, "x");
  DirectoryReader reader(dir.path(), DirectoryReader::Kind::RegularFiles,
                         [](std::string_view n) { return n.ends_with(".pov"); });
  while (reader.read_some(1)) {
  }
  // count() covers the names kept by the filter, while entries_read() also covers those it turned
  // down: three files and two dot entries make 5.
  EXPECT_EQ(reader.count(), 2u);
  EXPECT_EQ(reader.entries_read(), 5u);  // with "." and ".."
  const NameList names = reader.take_sorted();
  EXPECT_EQ(names[0], "b.pov");
  EXPECT_EQ(names[1], "c.pov");

  DirectoryReader missing(dir.file("nothing"), DirectoryReader::Kind::Directories);
  EXPECT_FALSE(missing.read_some(10));
  EXPECT_EQ(missing.status().error, ENOENT);
  EXPECT_EQ(missing.take_sorted().size(), 0u);
}

}  // namespace
}  // namespace qd::os
