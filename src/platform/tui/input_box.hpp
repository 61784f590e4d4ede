#pragma once

#include <string>
#include <string_view>

namespace qd::tui {

class Application;

// A modal box with a prompt, one text field and "OK" / "Cancel". Returns the typed text on
// OK (or Enter), an empty text on Cancel (or Esc).
std::string input_box(Application& app, std::string_view prompt, std::string_view title);

}  // namespace qd::tui
