#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qd::test {

// The process works in `path` for the guard's lifetime. Tests use it where a directory list
// starts in the working directory, or to hand a program names relative to it (POV-Ray takes
// no blank in a name on its command line, and $TMPDIR may hold blanks).
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : old_(getcwd(nullptr, 0)) {
    if (chdir(path.c_str()) != 0) ADD_FAILURE() << "cannot work in " << path;
  }
  ~WorkingDirectory() {
    if (old_ && chdir(old_) != 0) ADD_FAILURE() << "cannot go back to " << old_;
    std::free(old_);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  char* old_;
};

}  // namespace qd::test
