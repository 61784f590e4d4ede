#include "platform/tui/text_document.hpp"

#include <algorithm>

namespace qd::tui {

namespace {
constexpr auto kSameValue = [](char c) { return c; };
text::Characters characters() { return text::Characters::of_locale(); }
}  // namespace

TextDocument::TextDocument() { assign({}); }

void TextDocument::assign(std::string_view text) {
  mark_count_ = 0;
  bytes_.assign(std::vector<char>(text.begin(), text.end()));
  std::vector<std::size_t> starts;
  for (std::size_t i = 1; i <= text.size(); ++i)
    if (starts_line(i)) starts.push_back(i);
  starts_.assign(std::move(starts));
}

bool TextDocument::starts_line(std::size_t offset) const {
  const char before = at(offset - 1);
  return before == '\n' || (before == '\r' && (offset == size() || at(offset) != '\n'));
}

std::size_t TextDocument::decode_start(std::size_t index) const {
  const std::size_t value = starts_[index];
  return index < starts_.gap() ? value : size() - value;
}

std::size_t TextDocument::starts_before(std::size_t offset) const {
  std::size_t low = 0;
  std::size_t high = starts_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (decode_start(mid) < offset) low = mid + 1;
    else high = mid;
  }
  return low;
}

void TextDocument::replace(std::size_t offset, std::size_t length, std::string_view with) {
  offset = std::min(offset, size());
  length = std::min(length, size() - offset);
  const std::size_t old_size = size();

  // A mark stays when no character before it can reach the bytes that change: one starting
  // three bytes before them might take a new continuation byte.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < mark_count_; ++i)
    if (marks_[i].offset + 3 <= offset) marks_[kept++] = marks_[i];
  mark_count_ = kept;
  next_mark_ = kept % kMarks;

  // Whether a line starts at p depends on the bytes at p - 1 and p. Starts before the change
  // keep their offsets, starts after it keep their distance from the end of the text, and the
  // ones from the change's offset to the end of the removed bytes are found anew.
  starts_.move_gap(starts_before(offset), [old_size](std::size_t v) { return old_size - v; });
  std::size_t removed = 0;
  while (starts_.gap() + removed < starts_.size() && old_size - starts_[starts_.gap() + removed] <= offset + length)
    ++removed;
  starts_.erase_after_gap(removed);

  bytes_.move_gap(offset, kSameValue);
  bytes_.erase_after_gap(length);
  for (char c : with) bytes_.insert_at_gap(c);
  for (std::size_t p = std::max<std::size_t>(offset, 1); p <= offset + with.size(); ++p)
    if (starts_line(p)) starts_.insert_at_gap(p);
}

std::string TextDocument::substr(std::size_t offset, std::size_t length) const {
  offset = std::min(offset, size());
  length = std::min(length, size() - offset);
  std::string out(length, '\0');
  bytes_.copy(offset, length, out.begin());
  return out;
}

std::string_view TextDocument::view(std::size_t from, std::size_t to, std::string& scratch) const {
  to = std::min(to, size());
  from = std::min(from, to);
  const auto [data, length] = bytes_.run(from, to);
  if (length == to - from) return {data, length};
  scratch.resize(to - from);
  bytes_.copy(from, to - from, scratch.begin());
  return scratch;
}

std::size_t TextDocument::line_start(std::size_t line) const { return line == 0 ? 0 : decode_start(line - 1); }

std::size_t TextDocument::line_content_end(std::size_t line) const {
  if (line + 1 >= line_count()) return size();
  const std::size_t last = line_start(line + 1) - 1;  // the LF or the CR that ends the line
  return at(last) == '\n' && last > line_start(line) && at(last - 1) == '\r' ? last - 1 : last;
}

std::size_t TextDocument::line_of(std::size_t offset) const { return starts_before(offset + 1); }

bool TextDocument::inside_line_break(std::size_t offset) const {
  return offset > 0 && offset < size() && at(offset - 1) == '\r' && at(offset) == '\n';
}

std::size_t TextDocument::next_stop(std::size_t offset) const {
  if (offset >= size()) return size();
  return inside_line_break(offset + 1) ? offset + 2 : characters().next(bytes_, size(), offset);
}

std::size_t TextDocument::previous_stop(std::size_t offset) const {
  if (offset == 0) return 0;
  return offset >= 2 && inside_line_break(offset - 1) ? offset - 2 : characters().previous(bytes_, size(), offset);
}

std::size_t TextDocument::stop_at(std::size_t offset) const {
  offset = std::min(offset, size());
  return inside_line_break(offset) ? offset - 1 : characters().start_of(bytes_, size(), offset);
}

// Each run of bytes that lie together is walked fast up to its next tab; a tab moves the
// column to the next tab stop, and a character that the gap splits is stepped over byte by
// byte.
TextDocument::Walk TextDocument::walk(const text::Characters& chars, std::size_t from, std::size_t to,
                                      std::size_t column, std::size_t limit) const {
  std::size_t at = from;
  while (at < to && column < limit) {
    const auto [data, length] = bytes_.run(at, to);
    const std::string_view run(data, length);
    const std::size_t tab = run.find('\t');
    if (tab == 0) {
      const std::size_t stop = next_tab_stop(column);
      if (stop > limit) break;
      column = stop;
      ++at;
      continue;
    }
    const std::size_t plain = tab == std::string_view::npos ? length : tab;
    // Up to the gap a character may run across it, so none starts in the last three bytes.
    const bool whole = at + length == to || tab != std::string_view::npos;
    const std::size_t starts_before = whole ? plain : plain > 3 ? plain - 3 : 0;
    const text::Characters::Walk step = chars.walk(run.substr(0, plain), starts_before, limit - column);
    at += step.bytes;
    column += step.characters;
    if (step.bytes == 0) {
      at = chars.next(bytes_, to, at);
      ++column;
    }
  }
  return {at - from, column};
}

void TextDocument::remember(Mark mark) const {
  if (mark.offset == mark.line_start) return;
  if (mark_count_ < kMarks) ++mark_count_;
  marks_[next_mark_] = mark;
  next_mark_ = (next_mark_ + 1) % kMarks;
}

TextDocument::Mark TextDocument::nearest_mark(std::size_t start, std::size_t offset, std::size_t column) const {
  Mark best{start, start, 0};
  for (std::size_t i = 0; i < mark_count_; ++i) {
    const Mark& m = marks_[i];
    if (m.line_start == start && m.offset <= offset && m.column <= column && m.offset > best.offset) best = m;
  }
  return best;
}

std::size_t TextDocument::columns_to(std::size_t start, std::size_t offset) const {
  const Mark from = nearest_mark(start, offset, static_cast<std::size_t>(-1));
  const std::size_t column = walk(characters(), from.offset, offset, from.column, static_cast<std::size_t>(-1)).column;
  remember({start, offset, column});
  return column;
}

std::size_t TextDocument::column_of(std::size_t offset) const { return columns_to(line_start(line_of(offset)), offset); }

std::size_t TextDocument::offset_at_column(std::size_t line, std::size_t column) const {
  const std::size_t start = line_start(line);
  const std::size_t end = line_content_end(line);
  const Mark from = nearest_mark(start, end, column);
  const Walk step = walk(characters(), from.offset, end, from.column, column);
  remember({start, from.offset + step.bytes, step.column});
  return from.offset + step.bytes;
}

std::size_t TextDocument::line_columns(std::size_t line) const {
  return columns_to(line_start(line), line_content_end(line));
}

std::string_view TextDocument::line_break(std::size_t line) const {
  if (line + 1 >= line_count()) return {};
  const std::size_t end = line_content_end(line);
  if (line_start(line + 1) - end == 2) return "\r\n";
  return at(end) == '\r' ? std::string_view("\r") : std::string_view("\n");
}

}  // namespace qd::tui
