#include "quillard/trace/job_pictures.hpp"

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

#include "platform/os/file_service.hpp"
#include "platform/os/safe_write.hpp"
#include "quillard/trace/row_strips.hpp"
#include "quillard/trace/trace_preview.hpp"

namespace qd {

namespace {

constexpr std::size_t kStripLimit = std::size_t{1} << 30;
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// A file of the program's own, on this machine, for the picture of a scene's strips so far,
// which chafa reads; removed when it goes.
class PictureFile {
 public:
  PictureFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillard-picture.XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    close(fd);
    path_ = std::move(pattern);
  }
  ~PictureFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // Writes `bytes` as the file; why not, else empty.
  std::string write(std::string_view bytes) const {
    if (path_.empty()) return "no file for the picture in the temporary directory";
    const os::Status written = os::replace_file(path_, bytes);
    return written.ok() ? std::string() : written.reason;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The picture of the strips landed so far; why not when one cannot be read.
std::variant<PpmImage, std::string> strips_picture(const ImageProgress& image) {
  StripCanvas canvas;
  for (const auto& [path, rows] : image.landed) {
    const os::ReadResult read = os::read_file(path, kStripLimit);
    if (!read.status.ok()) return read.status.reason;
    auto part = read_ppm(read.bytes);
    if (const auto* why = std::get_if<std::string>(&part)) return path + ": " + *why;
    if (auto why = canvas.add(std::get<PpmImage>(part), rows)) return path + ": " + *why;
  }
  return canvas.picture();
}

class Follower {
 public:
  Follower(RemoteJob& job, const std::vector<TraceCommand>& commands, std::span<const std::string> work_files,
           term::Terminal& terminal)
      : job_(job), commands_(commands), work_files_(work_files), terminal_(terminal), preview_(terminal, false) {}

  // `wait_for_key`: a prompt follows the last picture, on a line of its own under the status.
  KeyAnswer run(bool wait_for_key);

 private:
  // What of a file's image was last drawn: whether whole, and how many strips.
  using Drawn = std::pair<bool, std::size_t>;
  static Drawn drawn_of(const ImageProgress& image) { return {image.whole, image.landed.size()}; }

  KeyAnswer draw_news();
  KeyAnswer draw(std::size_t file, const ImageProgress& image);
  void draw_waiting();
  void show_status();
  std::string status() const;
  void cancel();

  RemoteJob& job_;
  const std::vector<TraceCommand>& commands_;
  std::span<const std::string> work_files_;
  term::Terminal& terminal_;
  TracePreview preview_;
  PictureFile picture_;
  std::vector<Drawn> drawn_;
  std::string status_shown_;
  std::string note_;  // a picture not made, a cancel refused
  int rows_kept_ = 1;  // under the picture: the status line, and the prompt's
};

KeyAnswer Follower::run(bool wait_for_key) {
  rows_kept_ = wait_for_key ? 2 : 1;
  const int fd = terminal_.tty_fd();
  const auto quit_asked = [this] { return terminal_.take_quit_signal().has_value(); };
  {
    KeyWatch keys(fd, terminal_.signal_fd(), quit_asked, kEscapeWaitMs);
    draw_waiting();
    for (;;) {
      job_.follow();
      if (draw_news() == KeyAnswer::Quit) return KeyAnswer::Quit;
      show_status();
      if (job_.over()) break;
      switch (keys.wait(kJobLookMs)) {
        case KeyWatch::Event::Quit: return KeyAnswer::Quit;
        case KeyWatch::Event::Interrupt: cancel(); break;
        case KeyWatch::Event::Resumed:
          // The shell may have drawn over the picture meanwhile.
          drawn_.clear();
          draw_waiting();
          break;
        default: break;
      }
    }
  }
  if (!wait_for_key) return KeyAnswer::Go;
  write_to_terminal(fd, "\r\n");
  const KeyAnswer answer = qd::wait_for_key(fd, "Press a key to return to the panel.", terminal_.signal_fd(),
                                            quit_asked, kEscapeWaitMs);
  write_to_terminal(fd, "\r\n");
  return answer == KeyAnswer::Quit ? KeyAnswer::Quit : KeyAnswer::Go;
}

// Draws one file whose image moved on since it was drawn (a picture drawn over another would
// only flicker past), the others taken as drawn: a whole image before strips, the user waits
// for it; else the last in the list. Strips not drawn now are drawn as the next ones land.
KeyAnswer Follower::draw_news() {
  const std::vector<ImageProgress> images = job_.images();
  drawn_.resize(images.size(), Drawn{false, 0});
  std::optional<std::size_t> news;
  for (std::size_t i = 0; i < images.size(); ++i) {
    const Drawn now = drawn_of(images[i]);
    if (now == drawn_[i]) continue;
    drawn_[i] = now;
    if ((now.first || now.second > 0) && (!news || now.first || !images[*news].whole)) news = i;
  }
  if (!news) return KeyAnswer::Go;
  return draw(*news, images[*news]);
}

KeyAnswer Follower::draw(std::size_t file, const ImageProgress& image) {
  if (file >= commands_.size() || file >= work_files_.size()) return KeyAnswer::Go;
  std::string path = image.image;
  std::string heading = picture_heading(work_files_[file], commands_[file].words);
  if (!image.whole) {
    auto picture = strips_picture(image);
    std::string why = std::holds_alternative<std::string>(picture) ? std::get<std::string>(picture)
                                                                   : picture_.write(ppm_bytes(std::get<PpmImage>(picture)));
    if (!why.empty()) {
      note_ = "No picture of " + work_files_[file] + ": " + why;
      return KeyAnswer::Go;
    }
    path = picture_.path();
    heading += "  " + std::to_string(image.landed.size()) + " of " + std::to_string(image.strips) + " strips";
  } else if (access(path.c_str(), R_OK) != 0) {
    return KeyAnswer::Go;
  }
  note_.clear();
  const int columns = terminal_size(terminal_.tty_fd()).first;
  write_to_terminal(terminal_.tty_fd(), kClearScreen);
  status_shown_.clear();
  const KeyAnswer drawn = preview_.draw(terminal_line(heading, columns - 1), path, rows_kept_);
  // Ctrl+C while the picture is drawn is the Ctrl+C of the job.
  if (drawn == KeyAnswer::Stop) cancel();
  return drawn;
}

void Follower::draw_waiting() {
  const int columns = terminal_size(terminal_.tty_fd()).first;
  write_to_terminal(terminal_.tty_fd(), std::string(kClearScreen) + terminal_line(job_.title(), columns - 1) + "\r\n");
  status_shown_.clear();
}

std::string Follower::status() const {
  if (!job_.trouble().empty()) return job_.trouble();
  if (!note_.empty()) return note_;
  if (job_.over()) return job_.title() + " is over.";
  const std::vector<std::string> lines = job_.state_lines();
  const std::vector<ImageProgress> images = job_.images();
  std::string running;
  for (std::size_t i = 0; i < lines.size() && i < images.size(); ++i)
    if (!images[i].over) running += (running.empty() ? "" : "; ") + lines[i];
  // The hint first: a line cut at the terminal's width keeps it.
  return job_.title() + (job_.cancelled() ? " (cancelling)" : " (Ctrl+C cancels)") + ", still running: " + running;
}

void Follower::show_status() {
  const std::string line = terminal_line(status(), terminal_size(terminal_.tty_fd()).first - 1);
  if (line == status_shown_) return;
  // The line the cursor is on, below the picture, is written over in place.
  write_to_terminal(terminal_.tty_fd(), "\r\x1b[K" + line);
  status_shown_ = line;
}

void Follower::cancel() {
  if (job_.cancelled()) return;
  if (const auto refused = job_.cancel()) {
    std::string line = *refused;
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.replace(at, 2, " ");
    note_ = line;
  }
}

}  // namespace

KeyAnswer follow_pictures(RemoteJob& job, const std::vector<TraceCommand>& commands,
                          std::span<const std::string> work_files, term::Terminal& terminal, bool wait_for_key) {
  return Follower(job, commands, work_files, terminal).run(wait_for_key);
}

}  // namespace qd
