/*
 * Replays output bytes through libvterm and reads the screen back as ShownCell values. One
 * emulator lives as long as the object: feed() advances it, at() only reads it.
 */
#include "support/vterm_screen.hpp"

#include <vterm.h>

namespace qd::test {
namespace {

int colour_of(const VTermColor& colour, bool foreground) {
  // Default is a flag beside the colour's type, so it must be tested before indexed or RGB.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // Stays clear of indexes 0 to 255: red 0, green 1, blue 2 gives 1258.
  return 1000 + colour.rgb.red * 65536 + colour.rgb.green * 256 + colour.rgb.blue;  // no program colour
}

}  // namespace

// libvterm takes rows before columns.
VtermScreen::VtermScreen(int width, int height, bool utf8)
    : vterm_(vterm_new(height, width)), width_(width), height_(height) {
  vterm_set_utf8(vterm_, utf8 ? 1 : 0);
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() { vterm_free(vterm_); }

void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vterm_));
}

ShownCell VtermScreen::at(int x, int y) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vterm_), VTermPos{.row = y, .col = x}, &cell);
  ShownCell shown;
  // A never-written cell holds 0 and reads as a blank; combining marks are dropped.
  shown.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  shown.attributes.fg = colour_of(cell.fg, true);
  shown.attributes.bg = colour_of(cell.bg, false);
  shown.attributes.bold = cell.attrs.bold;
  shown.attributes.reverse = cell.attrs.reverse;
  shown.attributes.underline = cell.attrs.underline != 0;
  shown.attributes.blink = cell.attrs.blink;
  return shown;
}

}  // namespace qd::test
