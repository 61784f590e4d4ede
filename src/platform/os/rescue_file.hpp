#pragma once

#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/status.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd::os {

// The user's directory for rescue files that cannot stand beside their file:
// $XDG_STATE_HOME/quillard (an absolute $XDG_STATE_HOME only), else ~/.local/state/quillard;
// empty when neither can be named.
std::string rescue_state_directory();

// Where rescue files of the file at the absolute `path` may be, in the order a new one takes
// them: beside it as .NAME.quillard.rescue, then .NAME.quillard.rescue.1 to .4, then the same
// in rescue_state_directory() under a name made of the whole path ('/' as '%', '%' as "%%").
// A name too long is cut and ends in a digest of the whole one.
std::vector<std::string> rescue_paths(const std::string& path);

// Whether a rescue file of the file at the absolute `path` could be made now: ok when its
// directory or the state directory (made when missing) takes new files; else the reason
// of each.
Status rescue_place_status(const std::string& path);

// The changed text of one file, kept on disk while it is changed, so that any end of the
// process (a crash, kill -9) leaves the last text kept. The file is the user's alone (0600),
// always whole: each new text is a new file, flushed, then renamed over the last one. While
// this object lives the file holds a lock (flock), which tells other Quillards that it is in
// use; when it goes, the file stays, as after a crash.
class RescueFile {
 public:
  explicit RescueFile(std::string path) : path_(std::move(path)) {}

  // Keeps `bytes` as the whole text. The first text takes the first of rescue_paths() where
  // no file is (never replacing one, a directory that takes none is passed over); later ones
  // replace it, and a failure then leaves the last text kept. Returns the status of the
  // last place tried.
  Status keep(std::string_view bytes);
  // Removes the rescue file kept, if any.
  void remove();
  // The path of the rescue file kept; empty while there is none.
  const std::string& where() const { return where_; }

 private:
  std::string path_;
  std::string where_;
  UniqueFd directory_;
  std::string name_;
  UniqueFd held_;  // the lock on the rescue file
};

// A rescue file found for a file: one of rescue_paths(), or a copy of an unsaved text
// written at a quit (see unsaved_copy.hpp) beside it.
struct FoundRescue {
  std::string path;
  std::string bytes;
  std::time_t modified = 0;
  // A live Quillard holds it: the file is being edited there. Its process id where the
  // system tells it.
  bool held = false;
  std::optional<pid_t> holder;
};

// The rescue files of the file at the absolute `path` that are there now and the user's own,
// each read (at most `max_bytes`), the newest first.
std::vector<FoundRescue> find_rescues(const std::string& path, std::size_t max_bytes);

// Removes a rescue file find_rescues() gave, unless it has another link or a live Quillard
// holds it now.
void remove_rescue(const std::string& rescue_path);

}  // namespace qd::os
