#include "platform/tui/text_document.hpp"

#include <algorithm>

namespace qd::tui {

namespace {
constexpr auto kSameValue = [](char c) { return c; };
text::Characters characters() { return text::Characters::of_locale(); }
}  // namespace

TextDocument::TextDocument() { assign({}); }

void TextDocument::assign(std::string_view text) {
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

std::string TextDocument::character_at(const text::Characters& chars, std::size_t offset) const {
  return substr(offset, chars.length_at(bytes_, size(), offset));
}

std::size_t TextDocument::column_of(std::size_t offset) const {
  return characters().count(bytes_, line_start(line_of(offset)), offset);
}

std::size_t TextDocument::offset_at_column(std::size_t line, std::size_t column) const {
  return characters().advance(bytes_, line_start(line), line_content_end(line), column);
}

std::size_t TextDocument::line_columns(std::size_t line) const {
  return characters().count(bytes_, line_start(line), line_content_end(line));
}

std::string_view TextDocument::first_line_break() const {
  if (line_count() < 2) return {};
  const std::size_t last = line_start(1) - 1;
  if (at(last) == '\r') return "\r";
  return last > 0 && at(last - 1) == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

}  // namespace qd::tui
