#pragma once

#include <cstddef>
#include <string_view>

namespace qd::tui {

class Application;

// The longest line a message box shows; longer lines are broken at a blank.
inline constexpr std::size_t kMessageLineWidth = 74;

// Button numbers a message box returns.
enum MessageButton { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

// A modal box with `text` (lines split at CR LF), `title` and the buttons chosen by `code`:
// the low three bits pick the set (0 OK; 1 OK, Cancel; 2 Abort, Retry, Ignore; 3 Yes, No,
// Cancel; 4 Yes, No; 5 Retry, Cancel; 6 and 7 as 0); +256 makes the second button the
// default, +512 the third, falling back to the first when there is no such button.
// Esc chooses Cancel where the set has it, OK in the one-button set, nothing otherwise.
// Returns the number of the button chosen.
int message_box(Application& app, std::string_view text, int code, std::string_view title);

}  // namespace qd::tui
