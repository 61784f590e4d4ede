#include "quillard/trace/trace_preview.hpp"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/os/file_service.hpp"
#include "platform/os/process.hpp"
#include "platform/text/characters.hpp"

namespace qd {

namespace {

// How long a terminal may take to tell its device attributes; one that says nothing in
// this time gets symbols.
constexpr int kAnswerWaitMs = 500;

bool set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The value of the first word that starts with `option`, or none.
std::optional<std::string_view> option_value(std::span<const std::string> words, std::string_view option) {
  for (const std::string& word : words)
    if (word.starts_with(option)) return std::string_view(word).substr(option.size());
  return std::nullopt;
}

// The extension POV-Ray 3.7 gives the files of an output format (+f and its letter).
std::string_view format_extension(char format) {
  switch (format | 0x20) {
    case 'b': return ".bmp";
    case 'e': return ".exr";
    case 'h': return ".hdr";
    case 'j': return ".jpg";
    case 'n': return ".png";
    case 'p': return ".ppm";
    default: return ".tga";  // t and c, and POV-Ray's default
  }
}

// `text` with every byte that is not a printable character shown as '?', cut after `limit`
// characters.
std::string printable(std::string_view text, std::size_t limit = std::string_view::npos) {
  const bool utf8 = text::utf8_locale();
  std::string shown;
  for (std::size_t i = 0, count = 0; i < text.size() && count < limit; ++count) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length =
        utf8 && byte >= 0x80 ? text::utf8_length(reinterpret_cast<const unsigned char*>(text.data() + i), text.size() - i) : 1;
    const bool plain = byte >= 0x20 && byte < 0x7f;
    if (length > 1) shown.append(text.substr(i, length));
    else shown += plain ? static_cast<char>(byte) : '?';
    i += length;
  }
  return shown;
}

bool written_since(const std::string& path, timespec since) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // The file system's clock may run a tick behind the one read at the start.
  return status.st_mtim.tv_sec + 1 >= since.tv_sec;
}

}  // namespace

std::pair<int, int> terminal_size(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return {80, 25};
  return {size.ws_col, size.ws_row};
}

bool window_system_present() { return set("DISPLAY") || set("WAYLAND_DISPLAY"); }

char output_format(std::span<const std::string> words) {
  const std::string_view format = option_value(words, "+f").value_or("");
  return format.empty() ? 't' : static_cast<char>(std::tolower(static_cast<unsigned char>(format[0])));
}

std::string image_file_of(std::span<const std::string> words) {
  const std::string_view extension = format_extension(output_format(words));
  std::string_view name = option_value(words, "-o").value_or("");
  if (name.ends_with(extension)) name.remove_suffix(extension.size());
  if (!name.empty()) return std::string(name) + std::string(extension);
  // No name of its own: the scene's, without its extension.
  std::string_view scene = os::file_name_of(option_value(words, "-i").value_or(""));
  if (const std::size_t dot = scene.rfind('.'); dot != std::string_view::npos) scene = scene.substr(0, dot);
  return std::string(scene) + std::string(extension);
}

std::string picture_heading(std::string_view work_file, std::span<const std::string> words) {
  std::string heading = printable(work_file);
  const auto width = option_value(words, "+w");
  const auto height = option_value(words, "+h");
  if (width && height) heading += "  " + printable(*width) + " x " + printable(*height);
  return heading;
}

std::string preview_heading(std::string_view work_file, std::span<const std::string> words, double seconds) {
  char time[48];
  std::snprintf(time, sizeof time, "  rendered in %.1f s", seconds);
  return picture_heading(work_file, words) + time;
}

std::string terminal_line(std::string_view text, int columns) {
  return printable(text, static_cast<std::size_t>(std::max(columns, 1)));
}

TracePreview::TracePreview(term::Terminal& terminal, bool wait_for_key)
    : terminal_(terminal), wait_for_key_(wait_for_key) {}

TerminalPicture TracePreview::picture() {
  if (picture_) return *picture_;
  PictureGuess guess = guess_picture(TerminalEnvironment::of_process());
  guess.picture.ascii_symbols = !text::utf8_locale();
  if (guess.ask_for_sixel) {
    const std::optional<DeviceAttributes> answer = find_device_attributes(
        ask_terminal(terminal_.tty_fd(), kDeviceAttributesQuery, holds_device_attributes, kAnswerWaitMs));
    if (answer && answer->sixel()) guess.picture.format = PictureFormat::Sixel;
  }
  picture_ = guess.picture;
  return *picture_;
}

KeyAnswer TracePreview::draw(std::string heading, const std::string& image, int rows_kept) {
  const int fd = terminal_.tty_fd();
  const std::optional<std::string> chafa = os::find_on_path("chafa");
  if (!chafa) heading += "  (to see the image here, install chafa: sudo apt install chafa)";
  write_to_terminal(fd, heading + "\r\n");
  if (!chafa) return KeyAnswer::Go;
  // Room for the heading above and the rows kept below.
  const auto [columns, rows] = terminal_size(fd);
  os::RunRequest request;
  const TerminalPicture shown = picture();
  request.argv = chafa_command(shown, columns, std::max(rows - 1 - rows_kept, 1), image);
  request.terminal_fd = fd;
  request.stop_fd = terminal_.signal_fd();
  request.stop_signal = [this] { return terminal_.take_quit_signal(); };
  const os::RunOutcome drawn = os::run_and_wait(request);
  if (drawn.passed_on != 0) return KeyAnswer::Quit;
  // Ctrl+C reaches only chafa, which has the terminal: it stops the TRACE, as during a run.
  if (drawn.kind == os::RunOutcome::Kind::Signalled && drawn.code == SIGINT) return KeyAnswer::Stop;
  // Chafa leaves the cursor on the last row a sixel image covers, and after the others on
  // a line of its own.
  if (shown.format == PictureFormat::Sixel) write_to_terminal(fd, "\r\n");
  return KeyAnswer::Go;
}

KeyAnswer TracePreview::show(std::string_view work_file, std::span<const std::string> words, timespec started,
                             double seconds, bool last) {
  const int fd = terminal_.tty_fd();
  const std::string image = image_file_of(words);
  if (fd < 0 || !written_since(image, started)) return KeyAnswer::Go;

  if (const KeyAnswer drawn = draw(preview_heading(work_file, words, seconds), image, 1); drawn != KeyAnswer::Go)
    return drawn;
  if (!wait_for_key_) return KeyAnswer::Go;
  const std::string_view prompt =
      last ? "Press a key to return to the panel." : "Press a key for the next run, Esc to stop the TRACE.";
  const KeyAnswer answer = wait_for_key(
      fd, prompt, terminal_.signal_fd(), [this] { return terminal_.take_quit_signal().has_value(); }, kEscapeWaitMs);
  write_to_terminal(fd, "\r\n");
  return answer;
}

}  // namespace qd
