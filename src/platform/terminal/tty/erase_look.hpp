#pragma once

#include <optional>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/tty/look_encoder.hpp"

namespace qd::term {

// The look rows `first` to `first + count - 1` of `wanted` are best erased in (cleared, or
// scrolled in blank) on a terminal that erases in colour: the one whose blanks save the most
// cells (runs longer than `skip_run`, which the cursor moves over, and runs that end a row),
// where that pays for changing from the present look. None: the normal look.
std::optional<int> erase_look(const Grid& wanted, int first, int count, const LookEncoder& looks, int skip_run);

}  // namespace qd::term
