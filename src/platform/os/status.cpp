/*
 * Turns errno numbers into Status values, so that callers can return failures and join their
 * texts.
 */
#include "platform/os/status.hpp"

#include <cstring>

namespace qd::os {

Status status_from_errno(int error, std::string_view what) {
  Status status{error, {}};
  if (!what.empty()) {
    status.reason.append(what);
    status.reason.append(": ");
  }
  status.reason.append(std::strerror(error));
  return status;
}

}  // namespace qd::os
