#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/ray.hpp"

namespace qd::test {

// A message box as the user saw it: its title and its rows of text (buttons included),
// joined by one blank.
struct SeenBox {
  std::string title;
  std::string text;
};

// Drives the forms on the virtual terminal like a user who reads each message box: every
// box that opens is recorded and answered (OK to a question before a file is replaced,
// Enter otherwise), and the actions given run one after the other whenever no box is open.
class FormDriver {
 public:
  FormDriver(Quillard& program, term::VirtualTerminal& vt) : program_(program), vt_(vt) {
    vt_.then([this] { step(); });
  }

  // An action scripts its events on the terminal (clicks, typing); it runs when the events
  // before it are done and no box is open.
  void then_do(std::function<void()> action) { actions_.push_back(std::move(action)); }
  const std::vector<SeenBox>& boxes() const { return boxes_; }

 private:
  void step() {
    const tui::Form* top = program_.active();
    if (top != nullptr && top->name() == "MessageBox") {
      boxes_.push_back({top->caption, text_in(top->rect)});
      const std::string& text = boxes_.back().text;
      const bool question = text.find("Overwrite?") != std::string::npos ||
                            text.find("Replace it with this text?") != std::string::npos;
      if (question) vt_.key(term::Key::Tab);  // from Cancel, the default, to OK
      vt_.key(term::Key::Enter);
    } else if (!actions_.empty()) {
      const auto action = std::move(actions_.front());
      actions_.pop_front();
      action();
    } else {
      return;
    }
    vt_.then([this] { step(); });
  }

  std::string text_in(const term::Rect& box) const {
    std::string text;
    for (int y = box.y + 1; y < box.y + box.height - 1; ++y) {
      const std::string row =
          vt_.row(y).substr(static_cast<std::size_t>(box.x + 1), static_cast<std::size_t>(box.width - 2));
      for (char c : row) {
        if (c == ' ' && (text.empty() || text.back() == ' ')) continue;
        text += c;
      }
      if (!text.empty() && text.back() != ' ') text += ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  Quillard& program_;
  term::VirtualTerminal& vt_;
  std::deque<std::function<void()>> actions_;
  std::vector<SeenBox> boxes_;
};

}  // namespace qd::test
