/*
 * Reads an open message box back from the terminal's cells and searches its text regardless of
 * wrapping. open_message_box() collects the trimmed rows inside the frame and SeenBox::of() stores
 * them; says() later tries the message at each position through matches_at().
 */
#include "support/message_box_text.hpp"

#include "platform/text/characters.hpp"

namespace qd::test {

namespace {

std::string trimmed(std::string_view row) {
  const std::size_t first = row.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(row.substr(first, row.find_last_not_of(' ') - first + 1));
}

// Whether `message` matches `rows` (joined by '\n') from `at` on.
bool matches_at(std::string_view joined, std::size_t at, std::string_view message) {
  // At a row break only a blank in the message is consumed, so "the\nfile" matches "the file" and
  // "fi\nle" matches "file".
  std::size_t m = 0;
  for (std::size_t i = at; m < message.size(); ++i) {
    if (i == joined.size()) return false;
    if (joined[i] == '\n') {
      // A row break: the blank the wrap dropped, or a cut inside a word.
      if (message[m] == ' ') ++m;
    } else if (joined[i] == message[m]) {
      ++m;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

SeenBox SeenBox::of(std::string title, std::vector<std::string> rows) {
  SeenBox box{std::move(title), std::move(rows), {}};
  for (const auto& row : box.rows) box.text += (box.text.empty() ? "" : " ") + row;
  return box;
}

bool SeenBox::says(std::string_view message) const {
  // Joined by line breaks, unlike text, so that matches_at() can tell a wrap from a real blank.
  std::string joined;
  for (const auto& row : rows) joined += (joined.empty() ? "" : "\n") + row;
  for (std::size_t at = 0; at < joined.size(); ++at)
    if (matches_at(joined, at, message)) return true;
  return message.empty();
}

std::optional<SeenBox> open_message_box(const tui::Application& app, const term::VirtualTerminal& vt) {
  const tui::Form* top = app.active();
  if (top == nullptr || top->name() != "MessageBox") return std::nullopt;
  const term::Rect& box = top->rect;
  std::vector<std::string> rows;
  // Leaves out the frame: a box at y 10 with height 5 gives rows 11 to 13.
  for (int y = box.y + 1; y < box.y + box.height - 1; ++y) {
    std::string cells;
    for (int x = box.x + 1; x < box.x + box.width - 1; ++x) {
      const term::Cell& cell = vt.screen().at(x, y);
      // A cell without a character code falls back to its raw byte.
      if (cell.character != 0) cells += text::encode_utf8(cell.character);
      else cells.push_back(static_cast<char>(cell.byte));
    }
    if (std::string row = trimmed(cells); !row.empty()) rows.push_back(std::move(row));
  }
  return SeenBox::of(top->caption, std::move(rows));
}

}  // namespace qd::test
