#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qd::term {

// What a terminal type can do, read once from the terminfo database. Strings have their
// padding (`$<...>`) taken out; an empty one is a capability the terminal lacks.
struct TerminalCapabilities {
  // Cursor movement.
  std::string place;          // cup (row, column)
  std::string column;         // hpa
  std::string row;            // vpa
  std::string right;          // cuf (count)
  std::string left;           // cub (count)
  std::string left_one;       // cub1
  std::string down_one;       // cud1
  std::string line_start;  // cr
  // Moving what the screen shows.
  std::string scroll_region;  // csr (top, bottom)
  std::string scroll_up_one;  // ind, at the bottom of the region
  std::string scroll_up;      // indn (count)
  std::string scroll_down_one;  // ri, at the top of the region
  std::string scroll_down;      // rin (count)
  std::string insert_rows;     // il (count)
  std::string insert_row;      // il1
  std::string delete_rows;     // dl (count)
  std::string delete_row;      // dl1
  std::string insert_chars;     // ich (count)
  std::string insert_char;      // ich1
  std::string delete_chars;     // dch (count)
  std::string delete_char;      // dch1
  std::string erase_cells;      // ech (count)
  std::string repeat;           // rep (glyph, count)
  std::string clear;            // clear (or home and ed): blank screen, cursor home
  std::string erase_below;      // ed: blank from the cursor to the end of the screen
  // Looks.
  std::string normal;      // sgr0
  std::string bold;        // bold
  std::string reverse;     // rev
  std::string foreground;  // setaf (colour)
  std::string background;  // setab (colour)
  std::string line_set_on;      // smacs
  std::string line_set_off;     // rmacs
  std::string line_set_enable;  // enacs
  std::string line_set_map;     // acsc
  // The terminal itself.
  std::string screen_on;   // smcup
  std::string screen_off;  // rmcup
  std::string cursor_off;  // civis
  std::string cursor_on;   // cnorm
  std::string alert;       // bel
  std::string keypad_off;  // rmkx
  // Modes a program may leave set.
  std::string insert_off;  // rmir
  std::string wrap_on;     // smam
  std::string wrap_off;    // rmam
  std::string flash;       // flash: the screen shown reversed and back
  int colours = 0;              // colors, 0 without setaf and setab
  int screen_width = 0;         // cols, the screen's width when the kernel does not know it
  int screen_height = 0;        // lines, its height
  bool auto_margin = false;     // am: writing the last column moves the cursor on
  bool wrap_glitch = false;     // xenl: ... only when the next character comes
  bool erase_in_colour = false;  // bce: erased cells take the background colour
  bool move_in_looks = false;    // msgr: moving the cursor keeps bold and reverse
  // rep repeats a glyph of several UTF-8 bytes as well as one of a single byte.
  bool repeat_any_glyph = false;
};

// The scroll region as VT100 sets it (DECSTBM), and with it the rest of VT100's modes.
inline constexpr std::string_view kAnsiScrollRegion = "\x1b[%i%p1%d;%p2%dr";

// The capabilities of terminal type `term`; none, and why in `error`, when terminfo does not
// know it or it cannot place the cursor (dumb, hard-copy).
std::optional<TerminalCapabilities> load_capabilities(const char* term, std::string& error);

// What the environment tells of the emulator the program runs in.
struct EmulatorSigns {
  const char* xterm_version = nullptr;  // XTERM_VERSION, which xterm sets
  const char* vte_version = nullptr;    // VTE_VERSION, which VTE's terminals set
  bool in_tmux = false;                 // TMUX: tmux sits in between
  bool in_screen = false;               // STY: GNU screen sits in between
  static EmulatorSigns from_environment();
};

// xterm's terminal types have rep, but many programs that set TERM=xterm-256color do not
// repeat (mosh, PuTTY, older VTE and Konsole), and a repeat they drop leaves the screen
// wrong. Under an xterm* type rep is kept only where the emulator says it is xterm or VTE;
// other types (kitty's xterm-kitty among them) are the emulators' own and are taken at their
// word. Only xterm itself, with no multiplexer in between, is taken to repeat a glyph of
// several bytes (a line of the frames): xterm 379 repeats the character, where tmux 3.3a
// repeats only a glyph of one byte and VTE's has not been seen doing it.
void keep_repeat_where_sure(TerminalCapabilities& caps, std::string_view term, const EmulatorSigns& signs);

// GNU screen erases in colour only when told to (defbce), which its own terminal types
// (screen-bce) then say; under another type, one the user set inside screen, an erase is
// taken as leaving the normal look, as screen without defbce leaves it.
void keep_erase_in_colour_where_sure(TerminalCapabilities& caps, std::string_view term, const EmulatorSigns& signs);

// A parameterised capability with its parameters filled in (terminfo's own language);
// common ANSI forms are filled in directly.
void append_expanded(std::string& out, const std::string& capability, int first, int second = 0);

// A capability taking a count (ich, dch, il, dl, indn, rin, cuf, cub) filled in with
// `count`; a count of 1 in an ANSI form is left out, as ECMA-48 defaults it to 1
// ("\e[@", not "\e[1@").
void append_counted(std::string& out, const std::string& capability, int count);
// The same, by the single form (ich1, dch1, il1, ...) where the count is 1 and the terminal
// has one, or repeated where it lacks the counted form.
void append_counted(std::string& out, const std::string& capability, const std::string& single, int count);

}  // namespace qd::term
