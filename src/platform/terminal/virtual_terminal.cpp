/*
 * Plays back a script in place of a live terminal and keeps the last grid presented. The scripting
 * calls stamp each event from a running clock and append it; next_event() takes steps from the
 * front, running checks on the way, and moves the reported time forward. present() decides whether
 * rows are folded, and next_event() passes events through that same fold, so a delivered resize
 * alters the picture only at the next present().
 */
#include "platform/terminal/virtual_terminal.hpp"

#include <algorithm>

#include "platform/text/characters.hpp"

namespace qd::term {

VirtualTerminal::VirtualTerminal(int width, int height) : screen_(width, height), rows_(height) {}

VirtualTerminal& VirtualTerminal::pause(std::uint64_t ms) {
  clock_ms_ += ms;
  return *this;
}

VirtualTerminal& VirtualTerminal::push(Event e, std::uint64_t after_ms) {
  // Starting from 0, key(), pause(500), key() stamps the events 1000 and 2500.
  clock_ms_ += after_ms;
  script_.emplace_back(TimedEvent{e, clock_ms_});
  return *this;
}

VirtualTerminal& VirtualTerminal::key(Key k, Mods mods) { return push(KeyEvent{k, 0, mods}); }

VirtualTerminal& VirtualTerminal::ctrl(char letter) {
  return push(KeyEvent{Key::CtrlChar, static_cast<std::uint8_t>(letter), Mods{false, true, false}});
}

VirtualTerminal& VirtualTerminal::type(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    KeyEvent k{Key::Char, static_cast<std::uint8_t>(bytes[at]), {}};
    // decode_utf8() gives length 0 for ASCII and invalid bytes; taking at least 1 keeps the loop
    // moving. The bytes C3 A9 make one key, with A9 in more[0].
    const std::size_t length = std::max<std::size_t>(1, text::decode_utf8(bytes.substr(at)).length);
    for (std::size_t i = 1; i < length; ++i) k.more[i - 1] = static_cast<std::uint8_t>(bytes[at + i]);
    push(k);
    at += length;
  }
  return *this;
}

VirtualTerminal& VirtualTerminal::paste(std::string_view text) { return push(PasteEvent{std::string(text)}); }

VirtualTerminal& VirtualTerminal::click(int x, int y) {
  push(MouseEvent{MouseKind::Press, 0, x, y, {}, 1});
  return push(MouseEvent{MouseKind::Release, 0, x, y, {}, 1}, 10);
}

VirtualTerminal& VirtualTerminal::double_click(int x, int y) {
  click(x, y);
  // The second press comes 60 ms after the first: 10 to the release, then 50.
  push(MouseEvent{MouseKind::Press, 0, x, y, {}, 1}, 50);
  return push(MouseEvent{MouseKind::Release, 0, x, y, {}, 1}, 10);
}

VirtualTerminal& VirtualTerminal::drag(int from_x, int from_y, int to_x, int to_y) {
  push(MouseEvent{MouseKind::Press, 0, from_x, from_y, {}, 1});
  push(MouseEvent{MouseKind::Drag, 0, to_x, to_y, {}, 1}, 10);
  return push(MouseEvent{MouseKind::Release, 0, to_x, to_y, {}, 1}, 10);
}

VirtualTerminal& VirtualTerminal::wheel(int x, int y, bool up) {
  return push(MouseEvent{up ? MouseKind::WheelUp : MouseKind::WheelDown, 0, x, y, {}, 1});
}

VirtualTerminal& VirtualTerminal::resize(int width, int height) { return push(ResizeEvent{width, height}); }

VirtualTerminal& VirtualTerminal::burst(Key k, int times) {
  // The later presses share the first one's stamp, which is what makes input_waiting() true
  // between them.
  for (int i = 0; i < times; ++i) push(KeyEvent{k, 0, {}}, i == 0 ? 1000 : 0);
  return *this;
}

VirtualTerminal& VirtualTerminal::then(std::function<void()> check) {
  script_.emplace_back(std::move(check));
  return *this;
}

std::string VirtualTerminal::row(int y) const {
  std::string out;
  out.reserve(static_cast<std::size_t>(screen_.width()));
  for (int x = 0; x < screen_.width(); ++x) {
    const Cell& cell = screen_.at(x, y);
    if (cell.character != 0) out += text::encode_utf8(cell.character);
    else out.push_back(static_cast<char>(cell.byte));
  }
  return out;
}

std::string VirtualTerminal::text() const {
  std::string out;
  for (int y = 0; y < screen_.height(); ++y) out += row(y) + '\n';
  return out;
}

void VirtualTerminal::present(const Grid& grid, std::optional<Point> cursor) {
  fold_.reset();
  if (RowFold::applies(grid.height(), rows_)) fold_.emplace(spare_row(grid.height()));
  screen_ = fold_ ? fold_->fold(grid) : grid;
  cursor_ = fold_ ? fold_->cursor(cursor) : cursor;
  ++frames_;
}

std::optional<TimedEvent> VirtualTerminal::next_event() {
  while (!script_.empty()) {
    Step step = std::move(script_.front());
    // The step is off the queue before it runs, so a check may itself script more events.
    script_.pop_front();
    if (auto* e = std::get_if<TimedEvent>(&step)) {
      delivered_ms_ = e->time_ms;
      now_ms_ = std::max(now_ms_, e->time_ms);
      if (const auto* resized = std::get_if<ResizeEvent>(&e->event)) rows_ = resized->height;
      // The fold is the one from the last present(), even when this event has just changed rows_.
      if (fold_) fold_->to_grid(e->event);
      return *e;
    }
    std::get<std::function<void()>>(step)();
  }
  return std::nullopt;
}

bool VirtualTerminal::wait_until(std::uint64_t deadline_ms) {
  // Checks are passed over, not run. Stamps never decrease, so the first event decides: with one
  // at 2000, a deadline of 1500 moves the time to 1500 and gives false, while 2000 gives true and
  // leaves the time to next_event().
  for (const Step& step : script_) {
    const auto* e = std::get_if<TimedEvent>(&step);
    if (e == nullptr) continue;
    if (e->time_ms <= deadline_ms) return true;
    now_ms_ = std::max(now_ms_, deadline_ms);
    return false;
  }
  return true;
}

bool VirtualTerminal::input_waiting() {
  // A check at the front hides the event behind it, so nothing counts as waiting then.
  const auto* next = script_.empty() ? nullptr : std::get_if<TimedEvent>(&script_.front());
  return next != nullptr && next->time_ms == delivered_ms_;
}

void VirtualTerminal::suspend() {
  suspended_ = true;
  ++suspends_;
}

void VirtualTerminal::resume() {
  suspended_ = false;
  ++resumes_;
}

}  // namespace qd::term
