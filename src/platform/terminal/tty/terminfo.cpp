/*
 * Turns a terminal type's terminfo entry into a TerminalCapabilities value and fills in its
 * strings with numbers when output is built. load_capabilities copies what it needs out of the
 * curses library and then frees the library's entry, so the result stands on its own. The two
 * keep_ functions then narrow that result in place by the environment's signs, and only ever
 * withdraw what the entry claimed, apart from setting repeat_any_glyph. The append_ functions add
 * to the end of a caller's buffer and leave what it already holds.
 */
#include "platform/terminal/tty/terminfo.hpp"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace qd::term {
namespace {

// Padding is for hardware terminals at low speeds; emulators need none.
std::string without_padding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "$<" with no closing '>' is not padding and is kept as text. Otherwise i lands on the '>'
    // and the loop's own step passes it, so "\e[H$<5>" becomes "\e[H".
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      const std::size_t end = text.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string string_capability(const char* name) {
  // tigetstr gives -1 for a name that is not a string capability, and null for one the
  // terminal lacks.
  const char* value = tigetstr(name);
  // The -1 pointer has to be ruled out before the text is read, as it points at nothing.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

// tigetflag gives -1 for a name that is not a boolean capability, so a plain test for non-zero
// would take that as true.
bool flag(const char* name) { return tigetflag(name) > 0; }

void append_number(std::string& out, int n) {
  char digits[16];
  // to_chars writes no terminating null, so the end it returns marks how much to append.
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

// Each string capability by its terminfo name and the member that holds it: one loop reads
// them, where one call each made the start-up path's largest function.
using Member = std::string TerminalCapabilities::*;
constexpr std::pair<const char*, Member> kStrings[] = {
    {"cup", &TerminalCapabilities::place},
    {"hpa", &TerminalCapabilities::column},
    {"vpa", &TerminalCapabilities::row},
    {"cuf", &TerminalCapabilities::right},
    {"cub", &TerminalCapabilities::left},
    {"cub1", &TerminalCapabilities::left_one},
    {"cud1", &TerminalCapabilities::down_one},
    {"cr", &TerminalCapabilities::line_start},
    {"csr", &TerminalCapabilities::scroll_region},
    {"ind", &TerminalCapabilities::scroll_up_one},
    {"indn", &TerminalCapabilities::scroll_up},
    {"ri", &TerminalCapabilities::scroll_down_one},
    {"rin", &TerminalCapabilities::scroll_down},
    {"il", &TerminalCapabilities::insert_rows},
    {"il1", &TerminalCapabilities::insert_row},
    {"dl", &TerminalCapabilities::delete_rows},
    {"dl1", &TerminalCapabilities::delete_row},
    {"ich", &TerminalCapabilities::insert_chars},
    {"ich1", &TerminalCapabilities::insert_char},
    {"dch", &TerminalCapabilities::delete_chars},
    {"dch1", &TerminalCapabilities::delete_char},
    {"ech", &TerminalCapabilities::erase_cells},
    {"rep", &TerminalCapabilities::repeat},
    {"clear", &TerminalCapabilities::clear},
    {"sgr0", &TerminalCapabilities::normal},
    {"bold", &TerminalCapabilities::bold},
    {"rev", &TerminalCapabilities::reverse},
    {"setaf", &TerminalCapabilities::foreground},
    {"setab", &TerminalCapabilities::background},
    {"smacs", &TerminalCapabilities::line_set_on},
    {"rmacs", &TerminalCapabilities::line_set_off},
    {"enacs", &TerminalCapabilities::line_set_enable},
    {"acsc", &TerminalCapabilities::line_set_map},
    {"smcup", &TerminalCapabilities::screen_on},
    {"rmcup", &TerminalCapabilities::screen_off},
    {"civis", &TerminalCapabilities::cursor_off},
    {"cnorm", &TerminalCapabilities::cursor_on},
    {"bel", &TerminalCapabilities::alert},
    {"rmkx", &TerminalCapabilities::keypad_off},
    {"rmir", &TerminalCapabilities::insert_off},
    {"smam", &TerminalCapabilities::wrap_on},
    {"rmam", &TerminalCapabilities::wrap_off},
    {"flash", &TerminalCapabilities::flash},
};

}  // namespace

std::optional<TerminalCapabilities> load_capabilities(const char* term, std::string& error) {
  const std::string name = std::string("the terminal type \"") + term + "\" (TERM)";
  int found = 0;
  // Has to come before setupterm, which settles the size figures as it loads the entry.
  use_env(FALSE);  // lines and cols as the database has them, not the window's size
  // With a place to put its status, setupterm returns on failure; given null it would print a
  // message and end the program.
  if (setupterm(term, -1, &found) != OK) {
    error = name + " is unknown or cannot run a full-screen program";
    return std::nullopt;
  }
  TerminalCapabilities c;
  for (const auto& [capability, member] : kStrings) c.*member = string_capability(capability);
  const int colours = tigetnum("colors");
  // Needs the strings read above: 256 colours with an empty setab count as 0. The negative results
  // for a missing number become 0 too.
  c.colours = colours > 0 && !c.foreground.empty() && !c.background.empty() ? colours : 0;
  // A missing figure comes back negative and is stored as 0, which choose_terminal_size passes
  // over.
  c.screen_width = std::max(tigetnum("cols"), 0);
  c.screen_height = std::max(tigetnum("lines"), 0);
  c.auto_margin = flag("am");
  c.wrap_glitch = flag("xenl");
  c.erase_in_colour = flag("bce");
  c.move_in_looks = flag("msgr");
  c.erase_below = string_capability("ed");
  // Frees the entry that tigetstr's pointers lead into, so every read must come before this; the
  // members hold copies.
  del_curterm(cur_term);
  if (c.clear.empty() && !c.place.empty() && !c.erase_below.empty()) {
    // The order matters, as ed erases from wherever the cursor is. With the usual ANSI forms this
    // gives "\e[1;1H\e[J".
    append_expanded(c.clear, c.place, 0, 0);  // home, then erase to the end of the screen
    c.clear += c.erase_below;
  }
  if (c.place.empty() || c.clear.empty()) {
    error = name + " cannot run a full-screen program";
    return std::nullopt;
  }
  return c;
}

EmulatorSigns EmulatorSigns::from_environment() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  // The version pointers are getenv's own, not copies, so they hold only while the environment is
  // left unchanged.
  return {.xterm_version = std::getenv("XTERM_VERSION"),
          .vte_version = std::getenv("VTE_VERSION"),
          .in_tmux = set("TMUX"),
          .in_screen = set("STY")};
}

void keep_repeat_where_sure(TerminalCapabilities& caps, std::string_view term, const EmulatorSigns& signs) {
  const bool named = signs.xterm_version != nullptr && *signs.xterm_version != '\0';
  const bool vte = signs.vte_version != nullptr && *signs.vte_version != '\0';
  // kitty's and ghostty's types are their own, though named after xterm.
  const bool own = term == "xterm-kitty" || term == "xterm-ghostty";
  const bool xterm_type = term.starts_with("xterm") && !own;
  // With TERM=xterm-256color and neither version set, rep goes; with either one set it stays.
  if (xterm_type && !named && !vte) caps.repeat.clear();
  // Worked out after the line above, so a cleared rep also gives false. Where both versions are
  // set, VTE's wins and this is false.
  caps.repeat_any_glyph = !caps.repeat.empty() && xterm_type && named && !vte && !signs.in_tmux && !signs.in_screen;
}

void keep_erase_in_colour_where_sure(TerminalCapabilities& caps, std::string_view term, const EmulatorSigns& signs) {
  // Inside screen, "screen-256color" keeps what its entry says, while "xterm-256color" loses the
  // flag.
  if (signs.in_screen && !term.starts_with("screen")) caps.erase_in_colour = false;
}

// `out` must not be the same string as `capability`: the view taken of it is still read after
// `out` has grown.
void append_expanded(std::string& out, const std::string& capability, int first, int second) {
  // ESC [ with the parameters as decimal numbers (%d, or %i%...%d counting from 1) and one
  // final character: what nearly every terminal in use has.
  const std::string_view cap = capability;
  const auto fast = [&](std::string_view form, bool two, int from) {
    // The capability must be the form plus exactly one byte. That length test keeps a cup string,
    // which begins just like the one-parameter %i form, from matching it. cup with 4 and 9 gives
    // "\e[5;10H".
    if (cap.size() != form.size() + 1 || cap.substr(0, form.size()) != form) return false;
    out += "\x1b[";
    append_number(out, first + from);
    if (two) {
      out += ';';
      append_number(out, second + from);
    }
    out += cap.back();
    return true;
  };
  if (fast("\x1b[%p1%d", false, 0) || fast("\x1b[%i%p1%d", false, 1) || fast("\x1b[%i%p1%d;%p2%d", true, 1)) return;
  // Anything else, such as a setaf with conditions in it, goes to the library; a null result adds
  // nothing.
  const char* expanded = tiparm(capability.c_str(), first, second);
  if (expanded != nullptr) out += without_padding(expanded);
}

void append_counted(std::string& out, const std::string& capability, int count) {
  const std::size_t start = out.size();
  append_expanded(out, capability, count);
  const std::string_view added = std::string_view(out).substr(start);
  // Looks only at the bytes just added: "\e[1L" is four long and ends in a final byte, so the '1'
  // at offset 2 goes and "\e[L" is left.
  if (count == 1 && added.size() == 4 && added.substr(0, 3) == "\x1b[1" && added[3] >= '@' && added[3] <= '~') {
    out.erase(start + 2, 1);
  }
}

void append_counted(std::string& out, const std::string& capability, const std::string& single, int count) {
  // The counted form serves counts above 1, or any count when there is no single form.
  if (!capability.empty() && (count > 1 || single.empty())) {
    append_counted(out, capability, count);
  } else {
    // Without il, a count of 3 sends il1 three times; with both strings empty nothing is added.
    for (int i = 0; i < count; ++i) out += single;
  }
}

}  // namespace qd::term
