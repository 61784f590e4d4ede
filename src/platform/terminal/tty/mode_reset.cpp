#include "platform/terminal/tty/mode_reset.hpp"

#include <initializer_list>
#include <string_view>

namespace qd::term {
namespace {

// ECMA-48's string terminator: ends a device control string (a sixel image), an operating
// system command (a title) or an application program command (a kitty image) that a
// program's output stopped inside. Until it comes, a terminal (tmux above all) takes every
// byte after as the string's. Outside a string it does nothing.
constexpr std::string_view kStringTerminator = "\x1b\\";
// ISO 2022: SI puts G0 in use, and G0 and G1 are designated ASCII.
constexpr std::string_view kCharacterSetsReset = "\x0f\x1b(B\x1b)B";
// VT100's private modes: origin mode off, auto-wrap on, the scroll region the whole screen,
// the cursor keys in their normal mode.
constexpr std::string_view kOriginModeOff = "\x1b[?6l";
constexpr std::string_view kWrapOn = "\x1b[?7h";
constexpr std::string_view kWholeScreenRegion = "\x1b[r";
constexpr std::string_view kCursorKeysNormal = "\x1b[?1l";
constexpr std::string_view kReverseVideoOff = "\x1b[?5l";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Whether the terminal switches character sets as ISO 2022 does: its line-drawing or normal
// looks designate a set to G0 or G1.
bool designates_sets(const TerminalCapabilities& caps) {
  for (std::string_view cap : {std::string_view(caps.line_set_on), std::string_view(caps.line_set_off),
                               std::string_view(caps.line_set_enable), std::string_view(caps.normal)}) {
    if (contains(cap, "\x1b(") || contains(cap, "\x1b)")) return true;
  }
  return false;
}

}  // namespace

ModeReset mode_reset(const TerminalCapabilities& caps) {
  const bool vt100 = caps.scroll_region == kAnsiScrollRegion;
  ModeReset reset;
  std::string& out = reset.in_place;
  // First: inside a string, every byte of the reset would be taken as the string's.
  if (vt100) out += kStringTerminator;
  out += caps.normal;
  out += caps.insert_off;
  out += designates_sets(caps) ? kCharacterSetsReset : std::string_view(caps.line_set_off);
  if (caps.auto_margin) out += !caps.wrap_on.empty() ? std::string_view(caps.wrap_on) : vt100 ? kWrapOn : "";
  else out += caps.wrap_off;
  if (vt100 && !contains(caps.keypad_off, kCursorKeysNormal)) out += kCursorKeysNormal;
  if (contains(caps.flash, kReverseVideoOff)) out += kReverseVideoOff;
  if (vt100) {
    reset.homing = kOriginModeOff;
    reset.homing += kWholeScreenRegion;
  }
  return reset;
}

}  // namespace qd::term
