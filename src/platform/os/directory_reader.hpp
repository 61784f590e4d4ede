#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/name_list.hpp"
#include "platform/os/status.hpp"

struct __dirstream;

namespace qd::os {

// Reads the names of one kind in a directory, a part at a time, so that a caller can show
// progress while a directory of millions is read. The entry type the directory read gives
// decides the kind; only a symbolic link (which is followed) and an entry of unknown type
// cost a stat. Dot names are skipped.
class DirectoryReader {
 public:
  enum class Kind {
    Directories,    // symbolic links to directories included
    RegularFiles,   // symbolic links to regular files included
  };
  // `keep`, when given, picks among the names of the kind.
  DirectoryReader(const std::string& path, Kind kind, std::function<bool(std::string_view)> keep = {});
  ~DirectoryReader();
  DirectoryReader(const DirectoryReader&) = delete;
  DirectoryReader& operator=(const DirectoryReader&) = delete;

  // Reads up to `entries` more directory entries; false once the directory has been read to
  // its end or could not be read (status() says why).
  bool read_some(std::size_t entries);
  // The names kept so far, and the entries read so far (kept or not).
  std::size_t count() const { return names_.size(); }
  std::size_t entries_read() const { return entries_read_; }
  const Status& status() const { return status_; }
  // The names kept, sorted byte by byte. Call once, after read_some() returned false.
  NameList take_sorted();

 private:
  std::string path_;
  Kind kind_;
  std::function<bool(std::string_view)> keep_;
  __dirstream* dir_ = nullptr;
  int fd_ = -1;
  Status status_;
  NameList names_;
  std::size_t entries_read_ = 0;
};

}  // namespace qd::os
