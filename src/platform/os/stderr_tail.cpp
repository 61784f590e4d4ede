/*
 * Bounds a child's error output by discarding the oldest bytes.
 */
#include "platform/os/stderr_tail.hpp"

namespace qd::os {

void StderrTail::append(std::string_view bytes) {
  // A chunk this long replaces everything kept.
  if (bytes.size() >= kKeptBytes) {
    kept_.assign(bytes.substr(bytes.size() - kKeptBytes));
    return;
  }
  kept_.append(bytes);
  if (kept_.size() > kKeptBytes) kept_.erase(0, kept_.size() - kKeptBytes);
}

}  // namespace qd::os
