#pragma once

#include <string>
#include <string_view>

namespace qd::os {

// The outcome of a system operation. Errors travel as values: `error` is the errno value
// (0 for success) and `reason` the text shown to the user, e.g. "QUILLARD.CFG: Permission denied".
struct Status {
  int error = 0;
  std::string reason;

  bool ok() const { return error == 0; }
};

// A failure with the system's text for `error`, prefixed by `what` (a file name) and ": "
// when `what` is not empty.
Status status_from_errno(int error, std::string_view what = {});

}  // namespace qd::os
