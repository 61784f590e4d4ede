#pragma once

#include <string>

#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {

// The bytes that turn off what a program run on the terminal (or any output the program did
// not write) may have left set and that changes how the panel is drawn: a control string left
// open (DCS, OSC, APC: a cut-off sixel image or title), insert mode, another
// character set designated or shifted in, origin mode, auto-wrap not as terminfo describes
// it, a scroll region, application cursor keys, reverse video, colours and attributes.
// Each is taken from terminfo where it names the sequence (rmir, rmacs, smam or rmam, sgr0,
// flash's end); the rest are VT100's and ISO 2022's own sequences, written only where the
// terminal's description shows it is of that kind. Nothing in them clears the screen,
// changes its size or leaves the alternate screen, as the full resets of rs1 and rs2 would.
struct ModeReset {
  std::string in_place;  // leaves the cursor where it is
  std::string homing;    // origin mode and the scroll region, which move the cursor home
};
ModeReset mode_reset(const TerminalCapabilities& caps);

}  // namespace qd::term
