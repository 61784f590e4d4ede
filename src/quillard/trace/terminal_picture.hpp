#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// The ways a terminal can show a picture, the pixel protocols first.
enum class PictureFormat { Kitty, Iterm, Sixel, Symbols };
// The colours of a picture drawn in symbols.
enum class SymbolColours { Full, Indexed240, Sixteen };

struct TerminalPicture {
  PictureFormat format = PictureFormat::Symbols;
  SymbolColours colours = SymbolColours::Sixteen;
  // The Linux console's font has the half and full blocks but few other symbols.
  bool console_symbols = false;
  // Outside a UTF-8 locale the terminal takes no Unicode symbols at all.
  bool ascii_symbols = false;
};

// The environment variables that tell terminals apart (empty when unset).
struct TerminalEnvironment {
  std::string term{};
  std::string colorterm{};
  std::string term_program{};  // set by iTerm2, WezTerm, Ghostty, ...
  std::string lc_terminal{};   // iTerm2 passes it over ssh
  std::string kitty_window_id{};
  std::string tmux{};
  std::string sty{};  // GNU screen
  static TerminalEnvironment of_process();
};

// How the terminal shows a picture as far as its environment tells. A pixel protocol is
// named only where the terminal is known for it; `ask_for_sixel` is set where only the
// terminal itself can say (its primary device attributes), and always inside tmux or
// screen, whose own answer is what counts there, not that of the terminal outside.
struct PictureGuess {
  TerminalPicture picture;
  bool ask_for_sixel = false;
};
PictureGuess guess_picture(const TerminalEnvironment& environment);

// The primary device attributes request (DA1), and the first whole answer in `bytes`:
// CSI ? Ps ; ... ; Ps c, the terminal's class and then its attributes, where 4 is sixel
// graphics. `begin` and `end` are where the answer stands in `bytes`.
inline constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
struct DeviceAttributes {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<int> parameters;
  bool sixel() const;
};
std::optional<DeviceAttributes> find_device_attributes(std::string_view bytes);
inline bool holds_device_attributes(std::string_view bytes) { return find_device_attributes(bytes).has_value(); }

// The chafa command that draws `image` within `columns` x `rows` cells, as large as fits
// with its aspect kept, in the given picture.
std::vector<std::string> chafa_command(const TerminalPicture& picture, int columns, int rows, const std::string& image);

}  // namespace qd
