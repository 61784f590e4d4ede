#pragma once

#include <cstddef>
#include <string_view>

namespace qd::tui {

class Application;

// The longest line a message box shows; longer lines are broken at a blank.
inline constexpr std::size_t kMessageLineWidth = 74;

// Button numbers a message box returns.
enum MessageButton { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

// A message box's code: one button set plus the default button, e.g. kOkCancel | kDefaultSecond.
// The low three bits pick the set; 6 and 7 show OK as kOkOnly does.
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;
// The default button, falling back to the first where the set has no such button.
inline constexpr int kDefaultFirst = 0;
inline constexpr int kDefaultSecond = 256;
inline constexpr int kDefaultThird = 512;

// A modal box with `text` (lines split at CR LF), `title` and the buttons chosen by `code`.
// Esc chooses Cancel where the set has it, OK in the one-button set, nothing otherwise.
// Returns the number of the button chosen.
int message_box(Application& app, std::string_view text, int code, std::string_view title);

}  // namespace qd::tui
