#pragma once

#include <string>
#include <string_view>

namespace qd::tui {

// The program's own text clipboard: one for the whole run, shared by all forms.
class Clipboard {
 public:
  void set_text(std::string_view text) { text_ = text; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace qd::tui
