/*
 * Sends a change of look as the difference between two table entries, and keeps the record of the
 * terminal's state in step with the bytes appended. The constructor works out the style and colour
 * strings of all 256 looks once, so that set() only compares styles and joins ready strings.
 * Wherever sgr0 is appended here, normal_done() follows, since that sequence may also change the
 * line-drawing set, which is tracked apart from the look. After forget() neither state is known,
 * so the next request for each sends its bytes whatever was sent before.
 */
#include "platform/terminal/tty/look_encoder.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qd::term {
namespace {

// Appends terminfo strings, the SGR sequences among them (ESC [ digits m) merged into one:
// "\e[30m" and "\e[43m" go out as "\e[30;43m". The parameters keep their order, so the
// terminal ends in the same state.
void append_merged(std::string& out, std::initializer_list<std::string_view> pieces) {
  // A pending sequence stays open from one piece to the next: "\e[0m" followed by "\e[1m" becomes
  // "\e[0;1m".
  std::size_t open = std::string::npos;  // where the pending merged sequence starts in `out`
  for (std::string_view piece : pieces) {
    for (std::size_t i = 0; i < piece.size();) {
      if (piece[i] == '\x1b' && i + 1 < piece.size() && piece[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < piece.size() && ((piece[j] >= '0' && piece[j] <= '9') || piece[j] == ';')) ++j;
        if (j < piece.size() && piece[j] == 'm') {
          std::string_view parameters = piece.substr(i + 2, j - i - 2);
          // An empty list means a reset; written as 0 it stays explicit when more parameters join
          // it: "\e[m" and "\e[31m" give "\e[0;31m".
          if (parameters.empty()) parameters = "0";
          if (open == std::string::npos) {
            open = out.size();
            out += "\x1b[";
          } else {
            out.back() = ';';  // the pending sequence's final 'm'
          }
          out += parameters;
          out += 'm';
          i = j + 1;
          continue;
        }
      }
      // Any other byte ends the merging, since the last byte of `out` is then no longer the 'm'
      // that further parameters would overwrite.
      open = std::string::npos;
      out += piece[i++];
    }
  }
}

// The parameters of the SGR sequences (ESC [ ... m) in a string; an empty list counts as 0.
std::vector<int> sgr_parameters(std::string_view text) {
  std::vector<int> parameters;
  for (std::size_t i = text.find("\x1b["); i != std::string_view::npos; i = text.find("\x1b[", i + 1)) {
    std::size_t j = i + 2;
    while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
    if (j == text.size() || text[j] != 'm') continue;
    int value = 0;
    // k runs on to the 'm' itself, so that the last number is stored too: "0;10" gives 0 and 10.
    for (std::size_t k = i + 2; k <= j; ++k) {
      if (k == j || text[k] == ';') {
        parameters.push_back(value);
        value = 0;
      } else {
        value = value * 10 + (text[k] - '0');
      }
    }
  }
  return parameters;
}

}  // namespace

LookEncoder::LookEncoder(const TerminalCapabilities& caps)
    : normal_(caps.normal),
      bold_(caps.bold),
      reverse_(caps.reverse),
      line_set_on_(caps.line_set_on),
      line_set_off_(caps.line_set_off),
      move_in_looks_(caps.move_in_looks),
      erase_in_colour_(caps.erase_in_colour),
      line_set_after_normal_(line_set_after_normal(caps)) {
  // The split undoes look_of(): look 0x1E is text colour 1 on background 14.
  for (int look = 0; look < 256; ++look) {
    const Colour fg = static_cast<Colour>(look >> 4);
    const Colour bg = static_cast<Colour>(look & 15);
    Codes& codes = looks_[index(look)];
    codes.style = terminal_style(fg, bg, caps.colours);
    if (codes.style.fg >= 0) append_expanded(codes.foreground, caps.foreground, codes.style.fg);
    if (codes.style.bg >= 0) append_expanded(codes.background, caps.background, codes.style.bg);
    codes.blank = Cell{.byte = ' ', .fg = fg, .bg = bg};
    // Erasing leaves the background colour (bce), or, without colour, the normal look.
    codes.erasable = !codes.style.reverse && (codes.style.bg < 0 ? true : caps.erase_in_colour);
  }
}

// The tests for Leaves come first. With rmacs "\e[10m" and smacs "\e[11m", an sgr0 of "\e[0;10m"
// holds all of rmacs's parameters and gives Leaves, while a plain "\e[m" shares none with either
// and gives Keeps.
LookEncoder::AfterNormal LookEncoder::line_set_after_normal(const TerminalCapabilities& caps) {
  const std::string& normal = caps.normal;
  const std::string& off = caps.line_set_off;
  if (!off.empty() && normal.find(off) != std::string::npos) return AfterNormal::Leaves;
  const std::vector<int> normal_sgr = sgr_parameters(normal);
  const std::vector<int> off_sgr = sgr_parameters(off);
  const std::vector<int> on_sgr = sgr_parameters(caps.line_set_on);
  const auto in_normal = [&](int p) { return std::find(normal_sgr.begin(), normal_sgr.end(), p) != normal_sgr.end(); };
  if (!off_sgr.empty() && std::all_of(off_sgr.begin(), off_sgr.end(), in_normal)) return AfterNormal::Leaves;
  // SO, SI and the designations of G0 and G1 change the character set, and so do the SGR
  // parameters of smacs and rmacs where the terminal chooses its sets by SGR.
  const bool designates = normal.find_first_of("\x0e\x0f") != std::string::npos ||
                          normal.find("\x1b(") != std::string::npos || normal.find("\x1b)") != std::string::npos;
  // A partial match proves neither outcome. Unknown costs at most a repeated smacs or rmacs, while
  // a wrong Keeps would show glyphs from the wrong set.
  if (designates || std::any_of(off_sgr.begin(), off_sgr.end(), in_normal) ||
      std::any_of(on_sgr.begin(), on_sgr.end(), in_normal)) {
    return AfterNormal::Unknown;
  }
  return AfterNormal::Keeps;
}

void LookEncoder::forget() {
  look_ = kUnknown;
  line_set_ = -1;
}

// The negative states have no table entry, so they must be answered before style() is read.
bool LookEncoder::survives_moves() const {
  if (move_in_looks_ || look_ < 0) return true;
  const TerminalStyle& s = style(look_);
  return !s.bold && !s.reverse;
}

int LookEncoder::look_for(const Cell& cell, int present) const {
  const int look = look_of(cell);
  if (!erase_in_colour_ || present < 0 || !is_blank(cell)) return look;
  // In look 0x71, a blank of look 0xE1 gives 0x71: where neither is reversed, it then needs no
  // change of look.
  const int kept = (present & 0xF0) | (look & 15);
  return same_blank(look, kept) ? kept : look;
}

// `look` must be 0 to 255, because style() indexes the table with it unchecked.
bool LookEncoder::writes_in(const Cell& cell, int look) const { return style(look_for(cell, look)) == style(look); }

bool LookEncoder::same_blank(int a, int b) const {
  const TerminalStyle& one = style(a);
  const TerminalStyle& other = style(b);
  return !one.reverse && !other.reverse && one.bg == other.bg;
}

void LookEncoder::set(int look, std::string& out) {
  if (look == look_) return;
  const Codes& want = looks_[index(look)];
  const TerminalStyle none{};
  const TerminalStyle& have = look_ >= 0 ? style(look_) : none;
  // Different looks can share a style. The new number is recorded even so, because look_for()
  // takes the text colour for later blanks from it.
  if (look_ != kUnknown && want.style == have) {
    look_ = look;
    return;
  }
  // A colour below 0 has no string of its own, so going back to it takes sgr0 as well. Everything
  // is then compared with `none`, and wanted colours are sent again even if they did not change.
  const bool reset = look_ == kUnknown || (have.bold && !want.style.bold) || (have.reverse && !want.style.reverse) ||
                     (want.style.fg < 0 && have.fg >= 0) || (want.style.bg < 0 && have.bg >= 0);
  const TerminalStyle& from = reset ? none : have;
  append_merged(out, {reset ? std::string_view(normal_) : std::string_view(),
                      want.style.bold && !from.bold ? std::string_view(bold_) : std::string_view(),
                      want.style.reverse && !from.reverse ? std::string_view(reverse_) : std::string_view(),
                      want.style.fg != from.fg ? std::string_view(want.foreground) : std::string_view(),
                      want.style.bg != from.bg ? std::string_view(want.background) : std::string_view()});
  if (reset) normal_done();
  look_ = look;
}

void LookEncoder::to_normal(std::string& out) {
  if (look_ == kNormal) return;
  out += normal_;
  normal_done();
  look_ = kNormal;
}

void LookEncoder::normal_done() {
  if (line_set_after_normal_ == AfterNormal::Leaves) line_set_ = 0;
  if (line_set_after_normal_ == AfterNormal::Unknown) line_set_ = -1;
}

// An unknown set (-1) equals neither 0 nor 1, so the string is then sent in either direction.
void LookEncoder::set_line_set(bool on, std::string& out) {
  if (line_set_ == static_cast<int>(on)) return;
  out += on ? line_set_on_ : line_set_off_;
  line_set_ = on;
}

}  // namespace qd::term
