/*
 * Shows a modal message with a row of buttons and returns the result of the one chosen.
 * message_box breaks the text into lines, the form sizes itself and places its buttons from them,
 * and run_modal is given a test for a non-zero answer. Button clicks, access keys and Esc all do
 * no more than store answer_. Zero stands for no answer yet, so a button's result must not be
 * zero.
 */
#include "platform/tui/message_box.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/tui/application.hpp"
#include "platform/tui/dialog_button.hpp"

namespace qd::tui {

namespace {

struct ButtonSpec {
  const char* caption;
  int result;
};

// The low three bits of the code pick the set, and message_box takes the default button from bits
// 8 and 9: 0x104 gives Yes and No with No as the default.
std::vector<ButtonSpec> button_set(int code) {
  switch (code & 7) {
    case 1: return {{"OK", kOk}, {"Cancel", kCancel}};
    case 2: return {{"&Abort", kAbort}, {"&Retry", kRetry}, {"&Ignore", kIgnore}};
    case 3: return {{"&Yes", kYes}, {"&No", kNo}, {"Cancel", kCancel}};
    case 4: return {{"&Yes", kYes}, {"&No", kNo}};
    case 5: return {{"&Retry", kRetry}, {"Cancel", kCancel}};
    default: return {{"OK", kOk}};
  }
}

// Splits at CR LF; a lone CR or LF also breaks the line.
std::vector<std::string> split_lines(std::string_view text) {
  // Starting with one line means that an empty text still gives one empty line, and a text ending
  // in a break gives an empty last one.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

// Lines wider than the box can show are broken at the last blank that fits, or else after
// the last character that fits.
std::vector<std::string> wrap(const std::vector<std::string>& lines, int width) {
  std::vector<std::string> out;
  for (std::string line : lines) {
    while (text_cells(line) > width) {
      const std::size_t fits = first_cells(line, width).size();
      // The search includes the position just after the part that fits, so "hello world" at width
      // 5 breaks at the blank at offset 5 and leaves "world". A blank at offset 0 is not used, as
      // it would give an empty line.
      std::size_t cut = line.rfind(' ', fits);
      if (cut == std::string::npos || cut == 0) cut = fits;
      out.push_back(line.substr(0, cut));
      line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
    }
    out.push_back(line);
  }
  return out;
}

class MessageBoxForm final : public Form {
 public:
  MessageBoxForm(Application& app, std::vector<std::string> lines, std::string_view title,
                 std::vector<ButtonSpec> buttons, int default_index)
      : Form(app, "MessageBox", std::string(title), {}, 7, 0, Border::Fixed), lines_(std::move(lines)) {
    // Each button adds its width and a gap of 2; starting at -2 takes off the gap after the last,
    // so two buttons of 10 need 22.
    int buttons_width = -2;
    for (const auto& b : buttons) buttons_width += DialogButton::width_for(b.caption) + 2;
    int text_width = 0;
    for (const auto& l : lines_) text_width = std::max(text_width, text_cells(l));
    const int width = std::min(80, std::max({text_width + 4, buttons_width + 4, text_cells(title) + 6}));
    // The five extra rows are two borders, a blank above the text, a blank below it and the
    // buttons. Three lines give height 8 and rect.y 8: text on rows 10 to 12, blank on 13, buttons
    // on 14.
    const int height = std::min(25, static_cast<int>(lines_.size()) + 5);
    rect = {(80 - width) / 2, (25 - height) / 2, width, height};
    // A box tall enough to cover the row the forms below leave out on 24 rows offers its blank
    // rows: the one under its title and the one above its buttons.
    spare_rows = {rect.y + 1, rect.y + height - 3};
    int x = (width - 2 - buttons_width) / 2;
    int tab = 0;
    for (const auto& b : buttons) {
      auto& button = add<DialogButton>("Button" + std::to_string(tab), Point{x, height - 3}, b.caption, bg);
      button.tab_index = tab++;
      // The result is captured by value, since b ends with the loop while the handler lives on in
      // the button.
      button.on_click = [this, result = b.result] { answer_ = result; };
      buttons_.push_back({&button, b.result});
      x += button.rect.width + 2;
    }
    focus(*buttons_[static_cast<std::size_t>(default_index)].control);
    const bool has_cancel = std::any_of(buttons.begin(), buttons.end(), [](auto& b) { return b.result == kCancel; });
    // Esc answers Cancel where there is one and OK when OK is the only button; with Yes and No
    // alone it stays 0 and on_key swallows the key.
    escape_ = has_cancel ? kCancel : (buttons.size() == 1 ? kOk : 0);
  }

  int answer() const { return answer_; }

  bool on_key(const term::KeyEvent& k) override {
    using term::Key;
    if (k.key == Key::Esc) {
      if (escape_) answer_ = escape_;
      return true;
    }
    if (k.key == Key::Left || k.key == Key::Right || k.key == Key::Up || k.key == Key::Down) {
      focus_next(k.key == Key::Left || k.key == Key::Up);
      return true;
    }
    if (k.key == Key::Char) {
      for (const auto& b : buttons_)
        if (b.control->access_key() && b.control->access_key() == std::toupper(k.ch)) answer_ = b.result;
    }
    // An access key also ends here: its answer is already stored, and other keys such as Tab go on
    // to the form's own handling.
    return false;
  }

 private:
  struct Entry {
    DialogButton* control;
    int result;
  };
  std::vector<std::string> lines_;
  std::vector<Entry> buttons_;
  int answer_ = 0;
  int escape_ = 0;

};

// Draws the lines of text over the box's frame.
class MessageText final : public Control {
 public:
  MessageText(Rect r, const std::vector<std::string>& lines, Colour back, Colour fore)
      : Control("Text", r, back, fore), lines_(lines) {}
  bool focusable() const override { return false; }
  void draw(Canvas& canvas, const DrawState&) const override {
    for (std::size_t i = 0; i < lines_.size(); ++i) canvas.text(0, static_cast<int>(i), lines_[i], fg, bg);
  }

 private:
  std::vector<std::string> lines_;
};

}  // namespace

int message_box(Application& app, std::string_view text, int code, std::string_view title) {
  auto buttons = button_set(code);
  int default_index = (code >> 8) & 3;
  // A default beyond the set falls back to the first button: 0x201 asks for index 2 of OK and
  // Cancel and gets OK.
  if (default_index >= static_cast<int>(buttons.size())) default_index = 0;
  auto lines = wrap(split_lines(text), static_cast<int>(kMessageLineWidth));
  // Twenty lines and the five other rows fill the 25 rows the box may have; further lines are
  // dropped.
  if (lines.size() > 20) lines.resize(20);
  MessageBoxForm box(app, lines, title, buttons, default_index);
  box.add<MessageText>(Rect{1, 1, box.rect.width - 4, static_cast<int>(lines.size())}, lines, box.bg, box.fg);
  std::string what = "\"" + std::string(title) + "\": " + std::string(text);
  app.run_modal(
      box, [&] { return box.answer() != 0; }, what);
  return box.answer();
}

}  // namespace qd::tui
