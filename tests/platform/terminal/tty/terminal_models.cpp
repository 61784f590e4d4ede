/*
 * Loads each terminfo entry once per process and turns its flags into the options of a model
 * screen, so that replayed output obeys the rules of its terminal type.
 */
#include "platform/terminal/tty/terminal_models.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace qd::term {

const TerminalCapabilities& capabilities(const char* term) {
  static std::map<std::string, TerminalCapabilities> known;
  auto at = known.find(term);
  if (at == known.end()) {
    std::string error;
    auto found = load_capabilities(term, error);
    EXPECT_TRUE(found) << error;
    // Map nodes stay put, so references handed out earlier survive later inserts. A failed load is
    // cached as default capabilities and reported only once.
    at = known.emplace(term, found ? *found : TerminalCapabilities{}).first;
  }
  return at->second;
}

test::VtScreen model_of(const char* term, bool utf8, int width, int height) {
  const TerminalCapabilities& c = capabilities(term);
  // True for an SGR form such as "\x1b[11m", false for a character-set switch such as "\x1b(0".
  const bool sgr_line_set = c.line_set_on.starts_with("\x1b[1") && c.line_set_on.ends_with("m");
  return test::VtScreen(width, height,
                        {.auto_margin = c.auto_margin,
                         .wrap_glitch = c.wrap_glitch,
                         .erase_in_colour = c.erase_in_colour,
                         .move_in_looks = c.move_in_looks,
                         .sgr_line_set = sgr_line_set,
                         .utf8 = utf8});
}

}  // namespace qd::term
