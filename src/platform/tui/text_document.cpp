#include "platform/tui/text_document.hpp"

#include <algorithm>

namespace qd::tui {

namespace {
constexpr auto kSameValue = [](char c) { return c; };
}  // namespace

TextDocument::TextDocument() { assign({}); }

void TextDocument::assign(std::string_view text) {
  bytes_.assign(std::vector<char>(text.begin(), text.end()));
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  starts_.assign(std::move(starts));
}

std::size_t TextDocument::decode_start(std::size_t index) const {
  const std::size_t value = starts_[index];
  return index < starts_.gap() ? value : size() - value;
}

std::size_t TextDocument::starts_up_to(std::size_t offset) const {
  std::size_t low = 0;
  std::size_t high = starts_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (decode_start(mid) <= offset) low = mid + 1;
    else high = mid;
  }
  return low;
}

void TextDocument::replace(std::size_t offset, std::size_t length, std::string_view with) {
  offset = std::min(offset, size());
  length = std::min(length, size() - offset);
  const std::size_t old_size = size();

  // Line starts at or before the change keep their offsets; the ones inside the removed bytes
  // go; the ones after keep their distance from the end of the text.
  starts_.move_gap(starts_up_to(offset), [old_size](std::size_t v) { return old_size - v; });
  std::size_t removed = 0;
  while (starts_.gap() + removed < starts_.size() && old_size - starts_[starts_.gap() + removed] <= offset + length)
    ++removed;
  starts_.erase_after_gap(removed);

  bytes_.move_gap(offset, kSameValue);
  bytes_.erase_after_gap(length);
  for (std::size_t i = 0; i < with.size(); ++i) {
    bytes_.insert_at_gap(with[i]);
    if (with[i] == '\n') starts_.insert_at_gap(offset + i + 1);
  }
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
  const std::size_t lf = line_start(line + 1) - 1;
  return lf > line_start(line) && at(lf - 1) == '\r' ? lf - 1 : lf;
}

std::size_t TextDocument::line_of(std::size_t offset) const { return starts_up_to(offset); }

bool TextDocument::inside_line_break(std::size_t offset) const {
  return offset > 0 && offset < size() && at(offset - 1) == '\r' && at(offset) == '\n';
}

std::size_t TextDocument::next_stop(std::size_t offset) const {
  if (offset >= size()) return size();
  return inside_line_break(offset + 1) ? offset + 2 : offset + 1;
}

std::size_t TextDocument::previous_stop(std::size_t offset) const {
  if (offset == 0) return 0;
  return inside_line_break(offset - 1) ? offset - 2 : offset - 1;
}

std::string_view TextDocument::first_line_break() const {
  if (line_count() < 2) return {};
  const std::size_t lf = line_start(1) - 1;
  return lf > 0 && at(lf - 1) == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

}  // namespace qd::tui
