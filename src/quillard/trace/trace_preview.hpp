#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal/terminal.hpp"
#include "quillard/trace/lent_terminal.hpp"
#include "quillard/trace/terminal_picture.hpp"

namespace qd {

// Whether POV-Ray has a window system to draw its display in: DISPLAY or WAYLAND_DISPLAY set.
bool window_system_present();

// The letter of the output format a TRACE command names (+f and its letter), in lower case;
// 't', Targa, when it names none.
char output_format(std::span<const std::string> words);

// The image a TRACE command has POV-Ray write, named as POV-Ray 3.7 names it: the -o name
// with the output format's extension added unless it ends with it already, and the scene's
// name in its place when nothing but the extension is left.
std::string image_file_of(std::span<const std::string> words);

// One line naming the scene and its size (its +w and +h), in bytes that cannot reach the
// terminal as control sequences; preview_heading adds the seconds it took.
std::string picture_heading(std::string_view work_file, std::span<const std::string> words);
std::string preview_heading(std::string_view work_file, std::span<const std::string> words, double seconds);

// `text` as one line of at most `columns` characters, every byte that is not a printable
// character shown as '?'.
std::string terminal_line(std::string_view text, int columns);

// The terminal's size in cells (columns, rows); 80 x 25 when it does not say.
std::pair<int, int> terminal_size(int fd);

// After each run of a TRACE with Display Trace on and no window system for POV-Ray: the
// image the run wrote, shown in the lent terminal under POV-Ray's output by the chafa
// program, in the best picture the terminal has (found out once per TRACE); with Prompt
// prior exit on, then a wait for a key. Chafa decodes the image (through ImageMagick for
// Targa) and runs as a child, so the panel itself loads nothing of it.
class TracePreview {
 public:
  TracePreview(term::Terminal& terminal, bool wait_for_key);

  // One run that ended well: `work_file`'s command, started at `started` (the wall clock),
  // that took `seconds`; `last` when no run follows it. A run that wrote no image since its
  // start shows none, and nothing is waited for.
  KeyAnswer show(std::string_view work_file, std::span<const std::string> words, timespec started, double seconds,
                 bool last);

  // Writes `heading` on a line and draws `image` under it, as large as the terminal has room
  // for with `rows_kept` rows left free below; Quit when a signal passed on asks the program
  // to end, Stop when Ctrl+C reached chafa.
  KeyAnswer draw(std::string heading, const std::string& image, int rows_kept);

 private:
  TerminalPicture picture();

  term::Terminal& terminal_;
  bool wait_for_key_;
  std::optional<TerminalPicture> picture_;
};

}  // namespace qd
