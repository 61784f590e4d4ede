/*
 * Works out from environment variables how the terminal can show an image, and builds the chafa
 * command line that draws it. guess_picture starts from a snapshot of the environment and either
 * settles on a format or sets ask_for_sixel. In that case find_device_attributes can pick the
 * terminal's reply out of raw input, and sixel() reads the verdict from it. Nothing here writes to
 * the terminal or starts chafa.
 */
#include "quillard/trace/terminal_picture.hpp"

#include <algorithm>
#include <cstdlib>

namespace qd {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  // getenv gives null for an unset variable, which std::string must not be built from; unset and
  // empty look the same afterwards.
  return value ? value : "";
}

SymbolColours symbol_colours(const TerminalEnvironment& e) {
  if (e.colorterm == "truecolor" || e.colorterm == "24bit") return SymbolColours::Full;
  if (e.term.find("256color") != std::string::npos || e.term.ends_with("-direct")) return SymbolColours::Indexed240;
  return SymbolColours::Sixteen;
}

}  // namespace

TerminalEnvironment TerminalEnvironment::of_process() {
  return {variable("TERM"),          variable("COLORTERM"),       variable("TERM_PROGRAM"), variable("LC_TERMINAL"),
          variable("KITTY_WINDOW_ID"), variable("TMUX"), variable("STY")};
}

PictureGuess guess_picture(const TerminalEnvironment& e) {
  PictureGuess guess;
  guess.picture.colours = symbol_colours(e);
  const bool multiplexed =
      !e.tmux.empty() || !e.sty.empty() || e.term.starts_with("screen") || e.term.starts_with("tmux");
  // Tested before the terminal names, because a shell inside a multiplexer can still inherit
  // variables such as KITTY_WINDOW_ID from the terminal outside.
  if (multiplexed) {
    guess.ask_for_sixel = true;
    return guess;
  }
  if (e.term == "linux") {
    guess.picture.console_symbols = true;
    return guess;
  }
  if (e.term == "xterm-kitty" || !e.kitty_window_id.empty() || e.term == "xterm-ghostty" ||
      e.term_program == "ghostty") {
    guess.picture.format = PictureFormat::Kitty;
  } else if (e.term_program == "iTerm.app" || e.lc_terminal == "iTerm2" || e.term_program == "WezTerm") {
    guess.picture.format = PictureFormat::Iterm;
  } else {
    guess.ask_for_sixel = true;
  }
  return guess;
}

std::optional<DeviceAttributes> find_device_attributes(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b[?"); at != std::string_view::npos; at = bytes.find("\x1b[?", at + 1)) {
    // The list starts with one 0, so back() is valid at the first digit and an omitted parameter
    // reads as 0.
    DeviceAttributes answer{at, 0, {0}};
    for (std::size_t i = at + 3; i < bytes.size(); ++i) {
      const char c = bytes[i];
      if (c >= '0' && c <= '9') {
        // The cap keeps a long run of digits from overflowing: the largest intermediate value is
        // 100000 * 10 + 9.
        answer.parameters.back() = std::min(answer.parameters.back() * 10 + (c - '0'), 100000);
      } else if (c == ';') {
        answer.parameters.push_back(0);
      } else {
        // Any other byte rules out this candidate and the search resumes behind its start. An
        // answer cut off before its 'c' is not reported either.
        if (c != 'c') break;
        answer.end = i + 1;
        return answer;
      }
    }
  }
  return std::nullopt;
}

bool DeviceAttributes::sixel() const {
  // The first parameter is the class, so it is skipped: ESC[?62;4c gives {62, 4} and true, ESC[?4c
  // gives false. The list must not be empty.
  return std::find(parameters.begin() + 1, parameters.end(), 4) != parameters.end();
}

std::vector<std::string> chafa_command(const TerminalPicture& picture, int columns, int rows, const std::string& image) {
  std::vector<std::string> words{"chafa"};
  switch (picture.format) {
    case PictureFormat::Kitty: words.emplace_back("--format=kitty"); break;
    case PictureFormat::Iterm: words.emplace_back("--format=iterm"); break;
    case PictureFormat::Sixel: words.emplace_back("--format=sixels"); break;
    case PictureFormat::Symbols:
      words.emplace_back("--format=symbols");
      switch (picture.colours) {
        case SymbolColours::Full: words.emplace_back("--colors=full"); break;
        // The 16 lowest entries of a 256-colour palette are the user's theme; the rest are fixed.
        case SymbolColours::Indexed240: words.emplace_back("--colors=240"); break;
        case SymbolColours::Sixteen: words.emplace_back("--colors=16"); break;
      }
      if (picture.ascii_symbols) words.emplace_back("--symbols=ascii");
      else if (picture.console_symbols) words.emplace_back("--symbols=half+solid+space");
      break;
  }
  words.push_back("--size=" + std::to_string(columns) + "x" + std::to_string(rows));
  words.emplace_back("--scale=max");
  words.emplace_back("--animate=off");
  words.emplace_back("--polite=on");
  // Ends the options, so an image name starting with '-' is still taken as a file.
  words.emplace_back("--");
  words.push_back(image);
  return words;
}

}  // namespace qd
