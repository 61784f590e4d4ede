#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

inline constexpr std::string_view kCfgFileName = "QUILLARD.CFG";
inline constexpr std::string_view kDefFileName = "POVRAY.DEF";
// The panel's text boxes show at most this many characters of a directory from POVRAY.DEF.
inline constexpr long kShownDirectoryLength = 15;

// The last kShownDirectoryLength characters of a directory, as the program's locale divides
// it (whole UTF-8 characters under UTF-8, bytes otherwise): what the panel's text box shows.
std::string shown_directory(std::string_view directory);

// The panel's twelve option values, in the field order of QUILLARD.CFG. A list index of -1
// means no item is chosen; a check box holds 0 or 1.
struct PanelSettings {
  int display = -1;     // list index of Dis_Cmb, 0..18
  int palette = -1;     // list index of Pal_Cmb, 0..3
  int resolution = -1;  // list index of Res_Cmb, 0..5
  int format = -1;      // list index of For_Cmb, 0..2
  int display_trace = 0;
  int verbose = 0;
  int pause = 0;
  int early_exit = 0;
  int continue_trace = 0;
  int save_buffer = 0;
  int quality = 0;    // Qual_Scroll, 0..9
  int antialias = 0;  // Aa_Scl, tenths 0..10
};

// What QUILLARD.CFG holds, field by field. A field that is missing, not a number or outside
// the range of its control has no value, so the panel keeps its design-time setting there.
struct CfgReadResult {
  std::optional<int> display;
  std::optional<int> palette;
  std::optional<int> resolution;
  std::optional<int> format;
  std::optional<int> display_trace;
  std::optional<int> verbose;
  std::optional<int> pause;
  std::optional<int> early_exit;
  std::optional<int> continue_trace;
  std::optional<int> save_buffer;
  std::optional<int> quality;
  std::optional<int> antialias;
};

// One line: the twelve values separated by commas, no blanks, then CR LF.
std::string format_cfg(const PanelSettings& settings);

// Reads the first twelve number fields; a number with a fraction is taken to the nearest whole
// number (halves to even), as a whole-number variable takes it.
CfgReadResult read_cfg(std::string_view bytes);

// One directory as POVRAY.DEF gives it: the whole text after the option letters, and its
// shown_directory(), which is what the panel's text box shows.
struct DefDirectory {
  std::string full;
  std::string shown;
};

struct DefReadResult {
  DefDirectory include;
  DefDirectory image;
};

// Two library-path lines: "+l", the directory without leading blanks, one blank, CR LF.
std::string format_def(std::string_view include_dir, std::string_view image_dir);

// A directory that cannot be one line of POVRAY.DEF: its name holds a CR or an LF.
bool breaks_def_line(std::string_view directory);

// The lines of POVRAY.DEF, each read whole: a line ends at CR LF, CR or LF; blanks and tabs
// before it and blanks after it are dropped, and so are NUL bytes. Commas and quotes are
// part of the line, as they may be of a directory's name.
std::vector<std::string> read_def_lines(std::string_view bytes);

// Takes the first two lines and drops the first two characters of each (the "+l"); a missing
// line or a shorter one gives an empty directory.
DefReadResult read_def(std::string_view bytes);

}  // namespace qd
