#include "platform/terminal/tty/terminfo.hpp"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace qd::term {
namespace {

// Padding is for hardware terminals at low speeds; emulators need none.
std::string without_padding(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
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
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

bool flag(const char* name) { return tigetflag(name) > 0; }

void append_number(std::string& out, int n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

std::optional<TerminalCapabilities> load_capabilities(const char* term, std::string& error) {
  const std::string name = std::string("the terminal type \"") + term + "\" (TERM)";
  int found = 0;
  use_env(FALSE);  // lines and cols as the database has them, not the window's size
  if (setupterm(term, -1, &found) != OK) {
    error = name + " is unknown or cannot run a full-screen program";
    return std::nullopt;
  }
  TerminalCapabilities c;
  c.place = string_capability("cup");
  c.column = string_capability("hpa");
  c.row = string_capability("vpa");
  c.right = string_capability("cuf");
  c.left = string_capability("cub");
  c.left_one = string_capability("cub1");
  c.down_one = string_capability("cud1");
  c.line_start = string_capability("cr");
  c.scroll_region = string_capability("csr");
  c.scroll_up_one = string_capability("ind");
  c.scroll_up = string_capability("indn");
  c.scroll_down_one = string_capability("ri");
  c.scroll_down = string_capability("rin");
  c.insert_rows = string_capability("il");
  c.insert_row = string_capability("il1");
  c.delete_rows = string_capability("dl");
  c.delete_row = string_capability("dl1");
  c.insert_chars = string_capability("ich");
  c.insert_char = string_capability("ich1");
  c.delete_chars = string_capability("dch");
  c.delete_char = string_capability("dch1");
  c.erase_cells = string_capability("ech");
  c.repeat = string_capability("rep");
  c.clear = string_capability("clear");
  c.normal = string_capability("sgr0");
  c.bold = string_capability("bold");
  c.reverse = string_capability("rev");
  c.foreground = string_capability("setaf");
  c.background = string_capability("setab");
  c.line_set_on = string_capability("smacs");
  c.line_set_off = string_capability("rmacs");
  c.line_set_enable = string_capability("enacs");
  c.line_set_map = string_capability("acsc");
  c.screen_on = string_capability("smcup");
  c.screen_off = string_capability("rmcup");
  c.cursor_off = string_capability("civis");
  c.cursor_on = string_capability("cnorm");
  c.alert = string_capability("bel");
  c.keypad_off = string_capability("rmkx");
  c.insert_off = string_capability("rmir");
  c.wrap_on = string_capability("smam");
  c.wrap_off = string_capability("rmam");
  c.flash = string_capability("flash");
  const int colours = tigetnum("colors");
  c.colours = colours > 0 && !c.foreground.empty() && !c.background.empty() ? colours : 0;
  c.screen_width = std::max(tigetnum("cols"), 0);
  c.screen_height = std::max(tigetnum("lines"), 0);
  c.auto_margin = flag("am");
  c.wrap_glitch = flag("xenl");
  c.erase_in_colour = flag("bce");
  c.move_in_looks = flag("msgr");
  c.erase_below = string_capability("ed");
  del_curterm(cur_term);
  if (c.clear.empty() && !c.place.empty() && !c.erase_below.empty()) {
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
  return {.xterm_version = std::getenv("XTERM_VERSION"),
          .vte_version = std::getenv("VTE_VERSION"),
          .multiplexed = set("TMUX") || set("STY")};
}

void keep_repeat_where_sure(TerminalCapabilities& caps, std::string_view term, const EmulatorSigns& signs) {
  const bool named = signs.xterm_version != nullptr && *signs.xterm_version != '\0';
  const bool vte = signs.vte_version != nullptr && *signs.vte_version != '\0';
  // kitty's and ghostty's types are their own, though named after xterm.
  const bool own = term == "xterm-kitty" || term == "xterm-ghostty";
  const bool xterm_type = term.starts_with("xterm") && !own;
  if (xterm_type && !named && !vte) caps.repeat.clear();
  caps.repeat_any_glyph = !caps.repeat.empty() && xterm_type && named && !vte && !signs.multiplexed;
}

void append_expanded(std::string& out, const std::string& capability, int first, int second) {
  // ESC [ with the parameters as decimal numbers (%d, or %i%...%d counting from 1) and one
  // final character: what nearly every terminal in use has.
  const std::string_view cap = capability;
  const auto fast = [&](std::string_view form, bool two, int from) {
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
  const char* expanded = tiparm(capability.c_str(), first, second);
  if (expanded != nullptr) out += without_padding(expanded);
}

void append_counted(std::string& out, const std::string& capability, int count) {
  const std::size_t start = out.size();
  append_expanded(out, capability, count);
  const std::string_view added = std::string_view(out).substr(start);
  if (count == 1 && added.size() == 4 && added.substr(0, 3) == "\x1b[1" && added[3] >= '@' && added[3] <= '~') {
    out.erase(start + 2, 1);
  }
}

void append_counted(std::string& out, const std::string& capability, const std::string& single, int count) {
  if (!capability.empty() && (count > 1 || single.empty())) {
    append_counted(out, capability, count);
  } else {
    for (int i = 0; i < count; ++i) out += single;
  }
}

}  // namespace qd::term
