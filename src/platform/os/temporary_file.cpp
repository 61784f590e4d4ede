/*
 * Creates temporary files and keeps a fixed table of their paths that a signal handler can read
 * without allocating or locking. The constructor tries each directory in turn, fills the file and
 * then lists its path; the destructor unlinks the file and frees the slot. A path is unlinked
 * through the table only while its ready flag is set.
 */
#include "platform/os/temporary_file.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/unique_fd.hpp"
#include "platform/os/write_all.hpp"

namespace qd::os {
namespace {

// The paths of the files there now, for remove_temporary_files_now(): a slot is taken
// before its path is written and given up only after.
constexpr int kSlots = 8;
constexpr std::size_t kLongestPath = 4096;
std::atomic<bool> g_taken[kSlots];
std::atomic<bool> g_ready[kSlots];
char g_paths[kSlots][kLongestPath];

// Returns -1 when the path with its NUL does not fit or every slot is taken; the file then stays
// usable, but only its destructor removes it.
int take_slot(const std::string& path) {
  if (path.size() >= kLongestPath) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    bool free = false;
    if (!g_taken[slot].compare_exchange_strong(free, true)) continue;
    std::memcpy(g_paths[slot], path.c_str(), path.size() + 1);
    // Set last, so a handler that interrupts the copy never unlinks a half-written path.
    g_ready[slot].store(true);
    return slot;
  }
  return -1;
}

void give_up_slot(int slot) {
  if (slot < 0) return;
  // Cleared first: once the slot is free, another thread may overwrite its path.
  g_ready[slot].store(false);
  g_taken[slot].store(false);
}

// Writes `bytes` to the new file and closes it; a full disk fails the file.
Status write_and_close(UniqueFd file, std::string_view bytes, const std::string& path) {
  Status status;
  if (const int error = write_all(file.get(), bytes)) status = status_from_errno(error, path);
  // close can report a late write error; an error from write_all takes precedence.
  if (::close(file.release()) != 0 && status.ok()) status = status_from_errno(errno, path);
  return status;
}

}  // namespace

void remove_temporary_files_now() {
  for (int slot = 0; slot < kSlots; ++slot)
    if (g_ready[slot].load()) ::unlink(g_paths[slot]);
}

std::vector<std::string> temporary_directories() {
  std::vector<std::string> places;
  if (const char* set = std::getenv("TMPDIR"); set != nullptr && *set != '\0' && std::string_view(set) != "/tmp") {
    places.emplace_back(set);
  }
  places.emplace_back("/tmp");
  return places;
}

TemporaryFile::TemporaryFile(std::string_view bytes, std::string_view suffix) {
  for (const std::string& place : temporary_directories()) {
    std::string pattern = place + "/quillard-XXXXXX" + std::string(suffix);
    // Replaces the X's in place, so pattern then holds the real name; for ".ini" the last 4
    // characters are left alone.
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
      const Status failed = status_from_errno(errno, place);
      status_.error = failed.error;
      status_.reason += (status_.reason.empty() ? "" : "; ") + failed.reason;
      continue;
    }
    const Status written = write_and_close(UniqueFd(fd), bytes, pattern);
    if (written.ok()) {
      status_ = {};
      path_ = pattern;
      slot_ = take_slot(path_);
      return;
    }
    ::unlink(pattern.c_str());
    status_.error = written.error;
    status_.reason += (status_.reason.empty() ? "" : "; ") + written.reason;
  }
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
  give_up_slot(slot_);
}

}  // namespace qd::os
