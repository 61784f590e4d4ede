#pragma once

#include <string>
#include <string_view>

#include "platform/os/status.hpp"

namespace qd {

// A directory of Quillard's own beside the images, for the files that the nodes of a cluster
// read and write (job script, POV-Ray settings, task output and error, strips): the submitting
// machine's /tmp is not theirs. Removed with what it holds when it goes, unless kept.
class JobDirectory {
 public:
  // Makes "quillard-job.XXXXXX" in `parent`.
  explicit JobDirectory(const std::string& parent);
  ~JobDirectory();
  JobDirectory(const JobDirectory&) = delete;
  JobDirectory& operator=(const JobDirectory&) = delete;

  const os::Status& status() const { return status_; }
  // The directory's own name, relative to its parent ("quillard-job.AbC123").
  const std::string& name() const { return name_; }
  std::string path() const { return path_; }
  std::string path_of(std::string_view file) const;

  // Writes a new file `file` in the directory.
  os::Status write(std::string_view file, std::string_view bytes) const;
  // Leaves the directory and its files in place (a job still running needs them).
  void keep() { kept_ = true; }

 private:
  void remove();
  std::string path_;
  std::string name_;
  os::Status status_;
  bool kept_ = false;
};

// The last `max_bytes` of the file at `path` (all of a shorter one); empty when unreadable.
std::string read_file_tail(const std::string& path, std::size_t max_bytes);

}  // namespace qd
