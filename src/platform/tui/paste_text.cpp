/*
 * Filters pasted bytes one by one into a new string, with is_text_byte deciding which ones stay.
 */
#include "platform/tui/paste_text.hpp"

namespace qd::tui {
namespace {

bool is_text_byte(char c) {
  // Unsigned, so that bytes from 128 up, as in UTF-8 text, also pass where char is signed.
  const auto b = static_cast<unsigned char>(c);
  return b == '\t' || (b >= 32 && b != 127);
}

}  // namespace

std::string single_line_paste(std::string_view pasted) {
  std::string text;
  for (char c : pasted.substr(0, pasted.find_first_of("\r\n")))
    if (is_text_byte(c)) text.push_back(c);
  return text;
}

std::string multi_line_paste(std::string_view pasted, std::string_view line_end) {
  std::string text;
  text.reserve(pasted.size());
  for (std::size_t i = 0; i < pasted.size(); ++i) {
    const char c = pasted[i];
    if (c == '\r' || c == '\n') {
      // Skips the LF of a pair, which would otherwise add a second line_end.
      if (c == '\r' && i + 1 < pasted.size() && pasted[i + 1] == '\n') ++i;
      text.append(line_end);
    } else if (is_text_byte(c)) {
      text.push_back(c);
    }
  }
  return text;
}

}  // namespace qd::tui
