/*
 * Edits one text file: reads it into a text box, changes it with cut and paste, and writes it
 * back. Loading passes the bytes through a line reader into a buffer of fixed size, so the text
 * shown may be less than the file. The form therefore keeps the ids of files it has opened or
 * written, and the id of one it holds only in part; saving compares the id now under the caption's
 * name with these to choose between no question and two different ones. The caption is the file
 * name that loading, renaming, saving and leaving share.
 */
#include "quillard/filexxx.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/os/file_service.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/text/number_text.hpp"
#include "platform/text/sequential_file.hpp"
#include "platform/text/text_rules.hpp"
#include "platform/tui/input_box.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"
#include "quillard/ray1.hpp"
#include "quillard/save_file.hpp"

namespace qd {

using tui::CommandButton;
using tui::MultiLineTextBox;
using tui::tabbed;

namespace {

// A line with its line end always fits a 32-bit sum with the write position.
static_assert(kLoadReadLimit < INT32_MAX / 2);

// Reads lines that end at an LF; NUL bytes are dropped, as the sequential reader drops them.
class LfLineReader {
 public:
  // Keeps a view only, so the bytes must outlive the reader.
  explicit LfLineReader(std::string_view bytes) : bytes_(bytes) {}

  bool eof() const { return pos_ >= bytes_.size(); }
  // A CR is kept as part of the line: "a\r\n" gives "a\r", and load_lines puts the LF back after
  // it. A last line without an LF is returned like the others, while an LF at the very end starts
  // no further empty line.
  std::string read_line() {
    std::string line;
    for (; pos_ < bytes_.size() && bytes_[pos_] != '\n'; ++pos_) {
      if (bytes_[pos_] == '\0') ++dropped_nuls_;
      else line += bytes_[pos_];
    }
    // Steps over the LF; otherwise the next call would stop at it again and eof() would never be
    // reached.
    if (pos_ < bytes_.size()) ++pos_;
    return line;
  }
  std::size_t dropped_nuls() const { return dropped_nuls_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t dropped_nuls_ = 0;
};

// Copies the lines into a buffer of blanks from write position 1 while each line with its
// line end keeps the position plus its length below the buffer's size, then drops the
// blanks after the last line end.
template <class Reader>
LoadedText load_lines(Reader reader, std::string line_end, bool more_in_file) {
  // With the line end "\r\n", the lines "ab" and "c" move the position from 1 to 5 and then to 8,
  // which leaves 7 bytes of text.
  LoadedText loaded;
  std::string buffer(kLoadBuffer, ' ');
  std::int32_t position = 1;
  while (!reader.eof()) {
    const std::string line = reader.read_line() + line_end;
    const auto length = static_cast<std::int32_t>(line.size());
    // A line goes in whole or not at all. The position stays below kLoadBuffer, so the text is at
    // most kLoadBuffer - 2 bytes long.
    if (position + length >= kLoadBuffer) {
      loaded.cut = true;
      break;
    }
    // The position counts from 1 and the string from 0. As many bytes go out as come in, so the
    // buffer keeps its size.
    buffer.replace(static_cast<std::size_t>(position - 1), line.size(), line);
    position += length;
    ++loaded.lines;
  }
  // Blanks at the end of a loaded line stay, since its line end follows them. When no line was
  // loaded, find_last_not_of gives npos, npos + 1 wraps to 0, and the whole buffer is erased.
  buffer.erase(buffer.find_last_not_of(' ') + 1);
  loaded.text = std::move(buffer);
  loaded.line_end = std::move(line_end);
  // The text also counts as cut when every line read did fit but the file went on past the bytes
  // given.
  loaded.cut = loaded.cut || more_in_file;
  loaded.dropped_nuls = reader.dropped_nuls();
  return loaded;
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

LoadedText load_text(std::string_view bytes, bool more_in_file) {
  // The first line end decides for the whole file. A text whose first one is a CR, or that has
  // none, takes the sequential reader and gets "\r\n" after each line.
  const std::size_t first_end = bytes.find_first_of("\r\n");
  if (first_end != std::string_view::npos && bytes[first_end] == '\n')
    return load_lines(LfLineReader(bytes), "\n", more_in_file);
  return load_lines(text::SequentialReader(std::string(bytes)), "\r\n", more_in_file);
}

std::string load_warning(const LoadedText& loaded) {
  std::string text;
  if (loaded.cut) {
    text += "File too long for the editor!\r\n";
    const std::string bytes = count_of(loaded.text.size(), "byte", "bytes");
    // No line is loaded when the first one alone is too long for the buffer.
    if (loaded.lines == 0) text += "None of its lines could be loaded.\r\n";
    else if (loaded.lines == 1) text += "Only its first line (" + bytes + ") was loaded.\r\n";
    else text += "Only its first " + count_of(loaded.lines, "line", "lines") + " (" + bytes + ") were loaded.\r\n";
  }
  if (loaded.dropped_nuls > 0) {
    text += "File holds NUL bytes!\r\n";
    text += count_of(loaded.dropped_nuls, "NUL byte was", "NUL bytes were") + " dropped.\r\n";
  }
  if (!text.empty()) text += "SAVE FILE under this name asks first.";
  return text;
}

// Clamps the start first, so that the subtraction for the length cannot wrap below zero. For
// example, "abcdef" with start 2, length 3 and "X" gives "abXf".
std::string splice(std::string_view text, std::size_t start, std::size_t length, std::string_view with) {
  start = std::min(start, text.size());
  length = std::min(length, text.size() - start);
  std::string out;
  out.reserve(text.size() - length + with.size());
  out.append(text.substr(0, start)).append(with).append(text.substr(start + length));
  return out;
}

// Closes the last line if no LF ends it: "abc" with "\r\n" is written as "abc\r\n", and an empty
// text as one line end.
std::string save_bytes(std::string_view text, std::string_view line_end) {
  std::string out(text);
  if (out.empty() || out.back() != '\n') out.append(line_end);
  return out;
}

std::string renamed_caption(std::string_view answer) { return text::trim(answer); }

Filexxx::Filexxx(tui::Application& app)
    : tui::Form(app, "Filexxx", "Filexxx", {0, 2, 79, 23}, 7, 0), program_(quillard(app)) {
  // Name, left/top/width/height, caption or text, colours, then the place in the tab order.
  Text1 = &tabbed(add<MultiLineTextBox>("Text1", tui::Rect{0, 4, 77, 17}, "", 6, 0), 0);
  Command1 = &tabbed(add<CommandButton>("Command1", tui::Rect{26, 1, 5, 3}, "CUT", 7), 1);
  Command2 = &tabbed(add<CommandButton>("Command2", tui::Rect{32, 1, 6, 3}, "COPY", 7), 2);
  Command3 = &tabbed(add<CommandButton>("Command3", tui::Rect{39, 1, 7, 3}, "PASTE", 7), 3);
  Command4 = &tabbed(add<CommandButton>("Command4", tui::Rect{57, 1, 19, 3}, "Return to Control", 12), 4);
  Command5 = &tabbed(add<CommandButton>("Command5", tui::Rect{47, 1, 8, 3}, "CANCEL", 7), 5);
  Command6 = &tabbed(add<CommandButton>("Command6", tui::Rect{12, 1, 10, 3}, "RENAME", 3), 6);
  Command7 = &tabbed(add<CommandButton>("Command7", tui::Rect{0, 1, 11, 3}, "SAVE FILE", 3), 7);

  // The handlers capture this form, so they may run only while it exists.
  Command1->on_click = [this] { Command1_Click(); };
  Command2->on_click = [this] { Command2_Click(); };
  Command3->on_click = [this] { Command3_Click(); };
  Command4->on_click = [this] { Command4_Click(); };
  Command5->on_click = [this] { Command5_Click(); };
  Command6->on_click = [this] { Command6_Click(); };
  Command7->on_click = [this] { Command7_Click(); };
}

// The start directory's status matters only while no image directory is set. On failure `path` is
// left as it was.
os::Status Filexxx::locate(const std::string& name, std::string& path) const {
  if (program_.session.Img_Dir.empty()) {
    if (os::Status start = program_.start_directory_status(); !start.ok()) return start;
  }
  path = program_.image_file_path(name);
  return {};
}

bool Filexxx::is_own(const os::FileId& id) const {
  return std::find(own_files_.begin(), own_files_.end(), id) != own_files_.end();
}

void Filexxx::replace_text(const std::string& text) {
  // The file's line end stays what Enter inserts, whatever line break the new text starts with.
  const std::string line_end = Text1->line_end();
  Text1->set_text(text);
  Text1->set_line_end(line_end);
}

void Filexxx::Filexxx_Load() {
  Text1->set_text("");
  caption = program_.session.Cur_File;
  std::string path;
  std::string warning;
  if (const os::Status located = locate(caption, path); !located.ok()) {
    warning = "File not read!\r\n" + located.reason;
  } else {
    const os::ReadResult file = os::read_file(path, kLoadReadLimit);
    if (file.status.ok()) {
      const LoadedText loaded = load_text(file.bytes, file.truncated);
      Text1->set_line_end(loaded.line_end);
      Text1->set_text(loaded.text);
      // A file of the last TRACE's errors opens at the line of its error.
      if (const auto line = program_.session.error_line_in(path))
        Text1->go_to_line(static_cast<std::size_t>(*line - 1));
      if (!loaded.whole()) warning = load_warning(loaded);
    } else if (file.status.error != ENOENT && file.status.error != ENOTDIR) {
      // A file that is missing opens an empty editor, and SAVE FILE creates it; one that is
      // there but cannot be read must not be replaced by the empty text unasked.
      warning = "File not read!\r\n" + file.status.reason + "\r\nSAVE FILE under this name asks first.";
    }
    // Takes the id even when the read failed, so that SAVE FILE knows the file again. With a
    // warning pending it is also marked as partly loaded, which makes saving ask first.
    if (const auto id = os::regular_file_id(path)) {
      own_files_.push_back(*id);
      if (!warning.empty()) partly_loaded_ = id;
    }
  }
  if (warning.empty()) return;
  // The warning stands over the editor, so the user sees what was kept.
  app().show(*this);
  show_warning(app(), warning);
}

void Filexxx::Command1_Click() {
  const std::string t = Text1->text();
  const std::size_t s = Text1->sel_start();
  const std::size_t n = Text1->sel_length();
  app().clipboard.set_text(std::string_view(t).substr(s, n));
  // The clipboard already has the selection here, and `s` is still a valid place because the text
  // before it does not change.
  replace_text(splice(t, s, n, ""));
  Text1->set_sel_start(s);
  Text1->take_focus();
}

void Filexxx::Command2_Click() {
  app().clipboard.set_text(Text1->selected_text());
  Text1->take_focus();
}

void Filexxx::Command3_Click() {
  const std::string t = Text1->text();
  const std::size_t s = Text1->sel_start();
  const std::size_t n = Text1->sel_length();
  const std::string& pasted = app().clipboard.text();
  // The selection is replaced, so its length does not count: 100 bytes with 10 selected and 30
  // pasted make 120. A paste that would pass the limit is refused whole.
  if (t.size() - n + pasted.size() > tui::kMaxText) {
    app().terminal().beep();
  } else {
    replace_text(splice(t, s, n, pasted));
    Text1->set_sel_start(s);
  }
  Text1->take_focus();
}

void Filexxx::Command4_Click() {
  // Hands the caption on, with any new name, as the first work file. The text itself is not
  // written here.
  program_.session.Work_File[0] = caption;
  app().unload(*this);
  app().show<Ray1>();
}

// Empties the editor only; the file on disk stays as it is until SAVE FILE.
void Filexxx::Command5_Click() { Text1->set_text(""); }

void Filexxx::Command6_Click() {
  const std::string answer = tui::input_box(app(), "New Name: ", "File Name");
  // Changes only the name the next save uses; no file on disk is renamed. An empty answer keeps
  // the old name.
  if (!answer.empty()) caption = renamed_caption(answer);
}

void Filexxx::Command7_Click() {
  std::string path;
  if (const os::Status located = locate(caption, path); !located.ok()) {
    return show_warning(app(), write_failure_text(located));
  }
  const std::optional<os::FileId> existing = os::regular_file_id(path);
  // Testing `existing` first matters: two empty optionals compare equal, so a missing file would
  // otherwise pass for the partly loaded one. This case also comes before is_own, because a partly
  // loaded file is in that list too.
  const bool in_part = existing && existing == partly_loaded_;
  if (in_part) {
    const int answer =
        tui::message_box(app(), "The file was not loaded whole!\r\nReplace it with this text?", 257, "WARNING");
    if (answer != tui::kOk) return;
  } else if (existing && !is_own(*existing)) {
    const float answer = Msg_Proc(app(), "File already exists! Overwrite?", 257, "WARNING");
    // Msg_Proc answers with a float, which is rounded to a whole number before it is compared.
    if (text::round_half_even(answer) != tui::kOk) return;
  }
  const os::Status written = os::replace_file(path, save_bytes(Text1->text(), Text1->line_end()));
  if (!written.ok()) return show_warning(app(), write_failure_text(written));
  // Cleared only after the write succeeded, so after a failure the next save asks again.
  if (in_part) partly_loaded_.reset();
  // The file now under this name is a new one (the old was replaced by rename).
  if (const auto id = os::regular_file_id(path)) own_files_.push_back(*id);
}

}  // namespace qd
