/*
 * Keeps a highlight bar and a scroll position over rows that subclasses supply through row_count,
 * row_name and draw_row. Keys and clicks move the bar through set_highlight, which also scrolls it
 * into view, while the wheel moves the view alone. read_names is for subclasses that fill their
 * rows from a directory: during a long read it sets reading_ and has the form redrawn, and draw
 * then shows the progress instead of rows.
 */
#include "platform/tui/list_view.hpp"

#include <algorithm>
#include <string>

#include "platform/tui/application.hpp"
#include "platform/tui/form.hpp"
#include "platform/tui/glyphs.hpp"
#include "platform/tui/steady_clock.hpp"
#include "platform/tui/type_ahead.hpp"

namespace qd::tui {

namespace {
constexpr Colour kBarBg = 1;
constexpr Colour kBarFg = 15;
// Directory entries read between two looks at the clock.
constexpr std::size_t kReadPart = 4096;
}  // namespace

std::uint64_t (*ListView::reading_clock)() = steady_ms;

ListView::ListView(std::string name, Rect r, Colour background, Colour foreground)
    : Control(std::move(name), r, background, foreground) {}

// Scrolls no further than needed: with 5 visible rows from 0, index 7 makes row 3 the first. An
// empty list has no bar, whatever index is asked for.
void ListView::set_highlight(int index) {
  const int count = row_count();
  highlight_ = count == 0 ? -1 : std::clamp(index, -1, count - 1);
  if (highlight_ < 0) return;
  const int rows = std::max(1, visible_rows());
  if (highlight_ < first_row_) first_row_ = highlight_;
  if (highlight_ >= first_row_ + rows) first_row_ = highlight_ - rows + 1;
}

// The old position is dropped first, so that where the view ends up depends on the new index
// alone.
void ListView::reset(int index) {
  first_row_ = 0;
  highlight_ = -1;
  set_highlight(index);
}

void ListView::scroll_by(int rows) {
  // 20 rows with 5 visible stop at first row 15; a list that fits stays at 0. The bar may be left
  // out of view until it next moves.
  first_row_ = std::clamp(first_row_ + rows, 0, std::max(0, row_count() - visible_rows()));
}

os::NameList ListView::read_names(const std::string& path, os::DirectoryReader::Kind kind,
                                  std::function<bool(std::string_view)> keep) {
  os::DirectoryReader reader(path, kind, std::move(keep));
  const std::uint64_t start = reading_clock();
  std::uint64_t shown = 0;
  while (reader.read_some(kReadPart)) {
    const std::uint64_t now = reading_clock();
    // The first notice waits for kReadingNoticeMs and later ones for kReadingRedrawMs since the
    // last: parts that end after 150, 210, 260 and 320 ms draw at 210 and 320. A zero `shown`
    // means no notice yet.
    if (now - start < kReadingNoticeMs || (shown != 0 && now - shown < kReadingRedrawMs)) continue;
    // Only the screen is drawn; input is not read, so typed keys stay queued in order.
    reading_ = reader.entries_read();
    shown = now;
    // A list that is not on a form reads on without a notice.
    if (form() != nullptr) form()->app().redraw_with(*form());
  }
  // Cleared so that the next draw shows rows again.
  reading_.reset();
  return reader.take_sorted();
}

void ListView::draw(Canvas& canvas, const DrawState& state) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  canvas.frame({0, 0, rect.width, rect.height}, fg, bg);
  // Returns before row_count or draw_row is asked, so rows are not touched while their names are
  // being read.
  if (reading_) {
    canvas.text(1, 1, "Reading...", fg, bg);
    canvas.text(1, 2, std::to_string(*reading_), fg, bg);
    return;
  }
  const int rows = visible_rows();
  const int count = row_count();
  const int width = std::max(0, rect.width - 2);
  for (int row = 0; row < rows && first_row_ + row < count; ++row) {
    const int index = first_row_ + row;
    const bool bar = index == highlight_;
    const Colour f = bar ? kBarFg : fg;
    const Colour b = bar ? kBarBg : bg;
    Canvas line = canvas.sub({1, 1 + row, width, 1});
    line.fill({0, 0, width, 1}, ' ', f, b);
    draw_row(line, index, f, b);
    if (bar && state.focused) line.set_cursor(0, 0);
  }
  // Arrows in the right border tell that more rows lie above or below.
  if (first_row_ > 0) canvas.put(rect.width - 1, 1, glyph::kArrowUp, fg, bg);
  if (first_row_ + rows < count) canvas.put(rect.width - 1, rect.height - 2, glyph::kArrowDown, fg, bg);
}

bool ListView::on_key(const term::KeyEvent& k) {
  using term::Key;
  const int page = std::max(1, visible_rows());
  const int here = std::max(0, highlight_);
  // Any key that is not part of a typed name ends it, so the next letter starts a new search.
  if (!type_ahead_key(k)) type_ahead_.forget();
  switch (k.key) {
    case Key::Up: set_highlight(highlight_ < 0 ? 0 : highlight_ - 1); return true;
    case Key::Down: set_highlight(highlight_ + 1); return true;
    case Key::PageUp: set_highlight(std::max(0, here - page)); return true;
    // Without a bar, paging down begins at the first row rather than a page below it.
    case Key::PageDown: set_highlight(highlight_ < 0 ? 0 : here + page); return true;
    case Key::Home: set_highlight(0); return true;
    case Key::End: set_highlight(row_count() - 1); return true;
    // An Enter that opens nothing is reported as unused, so the form can act on it.
    case Key::Enter: return highlight_ >= 0 && open_highlighted();
    default: break;
  }
  const char key = type_ahead_key(k);
  if (!key) return false;
  const int next = type_ahead_.find(key, highlight_, row_count(), [this](int i) { return row_name(i); });
  // A letter that finds no row leaves the bar alone but is still used up.
  if (next >= 0) set_highlight(next);
  return true;
}

bool ListView::on_mouse(const term::MouseEvent& m) {
  using term::MouseKind;
  if (m.kind == MouseKind::WheelUp || m.kind == MouseKind::WheelDown) {
    scroll_by(m.kind == MouseKind::WheelUp ? -1 : 1);
    return true;
  }
  if (m.kind != MouseKind::Press || m.button != 0) return true;
  type_ahead_.forget();
  const int row = m.y - 1;
  const int index = first_row_ + row;
  // Row 0 lies just below the top border. Presses on the border or below the last row are used up
  // without moving the bar.
  if (row < 0 || row >= visible_rows() || m.x < 1 || m.x > rect.width - 2 || index >= row_count()) return true;
  set_highlight(index);
  if (m.clicks == 2) open_highlighted();
  return true;
}

}  // namespace qd::tui
