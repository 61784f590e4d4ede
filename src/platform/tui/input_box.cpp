/*
 * Asks for one line of text in a modal form. The buttons and the keys the form receives all end in
 * finish(), which stores the answer and sets done_; the modal loop is given done() as its end
 * condition, and the answer is then copied out of the local form.
 */
#include "platform/tui/input_box.hpp"

#include "platform/tui/application.hpp"
#include "platform/tui/dialog_button.hpp"
#include "platform/tui/label.hpp"
#include "platform/tui/text_box.hpp"

namespace qd::tui {

namespace {

constexpr int kWidth = 50;
constexpr int kHeight = 9;

class InputBoxForm final : public Form {
 public:
  // Centred on a screen of 80 by 25 cells: the corner is at (15, 8).
  InputBoxForm(Application& app, std::string_view prompt, std::string_view title)
      : Form(app, "InputBox", std::string(title), {(80 - kWidth) / 2, (25 - kHeight) / 2, kWidth, kHeight}, 7, 0,
             Border::Fixed) {
    add<Label>("Prompt", Rect{1, 0, kWidth - 4, 1}, std::string(prompt), bg, fg);
    field_ = &add<TextBox>("Field", Rect{1, 1, kWidth - 4, 3}, "", 15, 0);
    field_->tab_index = 0;
    auto& ok = add<DialogButton>("OK", Point{kWidth / 2 - 12, kHeight - 4}, "OK", bg);
    ok.tab_index = 1;
    ok.on_click = [this] { finish(true); };
    auto& cancel = add<DialogButton>("Cancel", Point{kWidth / 2 + 2, kHeight - 4}, "Cancel", bg);
    cancel.tab_index = 2;
    cancel.on_click = [this] { finish(false); };
    focus(*field_);
  }

  // Sees Enter and Esc when the focused control has left them unused.
  bool on_key(const term::KeyEvent& k) override {
    if (k.key == term::Key::Enter) finish(true);
    else if (k.key == term::Key::Esc) finish(false);
    else return false;
    return true;
  }

  bool done() const { return done_; }
  const std::string& answer() const { return answer_; }

 private:
  // Cancel gives the same empty string as OK on an empty field, so callers cannot tell the two
  // apart.
  void finish(bool ok) {
    answer_ = ok ? field_->text() : std::string();
    done_ = true;
  }

  TextBox* field_;
  bool done_ = false;
  std::string answer_;
};

}  // namespace

std::string input_box(Application& app, std::string_view prompt, std::string_view title) {
  InputBoxForm box(app, prompt, title);
  app.run_modal(
      box, [&] { return box.done(); }, "\"" + std::string(title) + "\": " + std::string(prompt));
  return box.answer();
}

}  // namespace qd::tui
