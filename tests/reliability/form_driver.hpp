#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/ray.hpp"
#include "support/message_box_text.hpp"

namespace qd::test {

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
    if (auto box = open_message_box(program_, vt_)) {
      boxes_.push_back(std::move(*box));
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

  Quillard& program_;
  term::VirtualTerminal& vt_;
  std::deque<std::function<void()>> actions_;
  std::vector<SeenBox> boxes_;
};

}  // namespace qd::test
