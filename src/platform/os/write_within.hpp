#pragma once

#include <string_view>

namespace qd::os {

// Writes `bytes` to `fd` as write_all does, but waits at most `timeout_ms` in all for a reader
// that takes nothing (a stalled terminal, a full pipe), so that a program on its way out is
// never held by its own last words. The descriptor's flags are left alone, as others share its
// open file: a terminal or pipe is written through a new, non-blocking open of the same file;
// a socket with non-blocking sends; anything else a byte at a time once poll says it takes
// one. A regular file is written as it is. True when every byte was written.
bool write_within(int fd, std::string_view bytes, int timeout_ms);

}  // namespace qd::os
