#include "platform/os/temporary_file.hpp"

#include <unistd.h>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace qd::os {
namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(TemporaryFile, HoldsItsBytesUntilItGoes) {
  std::string path;
  {
    TemporaryFile file("Width=80\n", ".ini");
    ASSERT_TRUE(file.status().ok());
    path = file.path();
    EXPECT_TRUE(path.ends_with(".ini"));
    char bytes[32] = {};
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, f), 9u);
    std::fclose(f);
    EXPECT_STREQ(bytes, "Width=80\n");
  }
  EXPECT_FALSE(exists(path));
}

// What a fatal signal's handler does: every file there now goes at once, and files made
// afterwards are known again.
TEST(TemporaryFile, RemoveNowTakesEveryFileThereAndOnlyThose) {
  std::vector<std::unique_ptr<TemporaryFile>> files;
  for (int i = 0; i < 3; ++i) files.push_back(std::make_unique<TemporaryFile>("x", ".ini"));
  files.pop_back();  // gone by itself: its place is free again
  remove_temporary_files_now();
  for (const auto& file : files) EXPECT_FALSE(exists(file->path())) << file->path();
  files.clear();
  TemporaryFile later("y", ".ini");
  remove_temporary_files_now();
  EXPECT_FALSE(exists(later.path()));
}

}  // namespace
}  // namespace qd::os
