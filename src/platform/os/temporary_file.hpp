#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/status.hpp"

namespace qd::os {

// Where temporary files go, in the order tried: $TMPDIR when it is set, then /tmp.
std::vector<std::string> temporary_directories();

// A file of its own in the first of temporary_directories() that takes it, created
// exclusively with `bytes` in it and removed when this object goes, or by
// remove_temporary_files_now(). When none takes it, the status names the reason of each.
class TemporaryFile {
 public:
  // `suffix` ends the name, e.g. ".ini".
  TemporaryFile(std::string_view bytes, std::string_view suffix);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const Status& status() const { return status_; }
  const std::string& path() const { return path_; }

 private:
  Status status_;
  std::string path_;
  int slot_ = -1;  // its place in the list remove_temporary_files_now() goes through
};

// Removes every TemporaryFile still there, with async-signal-safe calls only: the last step
// of a handler for a signal that ends the program, which runs no destructor.
void remove_temporary_files_now();

}  // namespace qd::os
