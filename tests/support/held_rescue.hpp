#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/os/rescue_file.hpp"

namespace qd::test {

// Another Quillard's live rescue: a child process that keeps `bytes` as the rescue file of
// `path` and holds it until this object goes. The child ends itself after 30 s at most.
class HeldRescue {
 public:
  HeldRescue(const std::string& path, const std::string& bytes) {
    if (pipe(ready_) != 0 || pipe(done_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      alarm(30);
      os::RescueFile live(path);
      char byte = live.keep(bytes).ok() ? 'k' : 'f';
      (void)!::write(ready_[1], &byte, 1);
      (void)!::read(done_[0], &byte, 1);
      _exit(0);
    }
    char byte = 0;
    kept_ = pid_ > 0 && ::read(ready_[0], &byte, 1) == 1 && byte == 'k';
  }
  ~HeldRescue() {
    (void)!::write(done_[1], "x", 1);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    for (int fd : {ready_[0], ready_[1], done_[0], done_[1]})
      if (fd >= 0) close(fd);
  }
  HeldRescue(const HeldRescue&) = delete;
  HeldRescue& operator=(const HeldRescue&) = delete;

  // Whether the child keeps the rescue file now.
  bool kept() const { return kept_; }
  pid_t pid() const { return pid_; }

 private:
  int ready_[2] = {-1, -1};
  int done_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool kept_ = false;
};

}  // namespace qd::test
