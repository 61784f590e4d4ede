#include "quillard/forms/filexxx.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/os/file_service.hpp"
#include "platform/os/rescue_file.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/os/save_in_place.hpp"
#include "platform/text/number_text.hpp"
#include "platform/text/text_rules.hpp"
#include "platform/tui/input_box.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"

namespace qd {

using tui::CommandButton;
using tui::MultiLineTextBox;
using tui::tabbed;

namespace {

// A line with its line end always fits a 32-bit sum with the write position.
static_assert(kLoadReadLimit < INT32_MAX / 2);

// Where the line that starts at `start` ends with its line end: after a CR LF pair, a lone LF
// or a lone CR; npos for a last line that has none.
std::size_t line_end_after(std::string_view text, std::size_t start) {
  const std::size_t at = text.find_first_of("\r\n", start);
  if (at == std::string_view::npos) return at;
  return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// Copies the lines, each with its own line end, into a buffer of blanks from write position
// 1 while each keeps the position plus its length below the buffer's size, then drops the
// blanks after the last line end. A last line without a line end gets the file's own.
LoadedText load_text(std::string_view text, bool more_in_file) {
  LoadedText loaded;
  const std::size_t first_end = line_end_after(text, 0);
  if (first_end != std::string_view::npos) {
    const std::size_t at = text.find_first_of("\r\n");
    loaded.line_end = std::string(text.substr(at, first_end - at));
  }
  std::string buffer(kLoadBuffer, ' ');
  std::int32_t position = 1;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = line_end_after(text, start);
    std::string line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) line += loaded.line_end;
    const auto length = static_cast<std::int32_t>(line.size());
    if (position + length >= kLoadBuffer) {
      loaded.cut = true;
      break;
    }
    buffer.replace(static_cast<std::size_t>(position - 1), line.size(), line);
    position += length;
    ++loaded.lines;
    start = end == std::string_view::npos ? text.size() : end;
  }
  buffer.erase(buffer.find_last_not_of(' ') + 1);
  loaded.text = std::move(buffer);
  loaded.cut = loaded.cut || more_in_file;
  return loaded;
}

std::string load_warning(const LoadedText& loaded) {
  if (!loaded.cut) return "";
  const std::string bytes = count_of(loaded.text.size(), "byte", "bytes");
  std::string text = "File too long for the editor!\r\n";
  if (loaded.lines == 0) text += "None of its lines could be loaded.\r\n";
  else if (loaded.lines == 1) text += "Only its first line (" + bytes + ") was loaded.\r\n";
  else text += "Only its first " + count_of(loaded.lines, "line", "lines") + " (" + bytes + ") were loaded.\r\n";
  return text + "SAVE FILE under this name asks first.";
}

std::string splice(std::string_view text, std::size_t start, std::size_t length, std::string_view with) {
  start = std::min(start, text.size());
  length = std::min(length, text.size() - start);
  std::string out;
  out.reserve(text.size() - length + with.size());
  out.append(text.substr(0, start)).append(with).append(text.substr(start + length));
  return out;
}

std::string save_bytes(std::string_view text, std::string_view line_end) {
  std::string out(text);
  if (out.empty() || (out.back() != '\n' && out.back() != '\r')) out.append(line_end);
  return out;
}

std::string renamed_caption(std::string_view answer) { return text::trim(answer); }

Filexxx::Filexxx(tui::Application& app)
    : tui::Form(app, "Filexxx", "Filexxx", {0, 2, 79, 23}, 7, 0),
      program_(quillard(app)),
      rescue_timer_(app, [this] { keep_rescue(); }) {
  // The editor's frame reaches the screen's last row: on a terminal of 24 rows it leaves out
  // row 1, the blank row above it, and shows one row higher (row 0 where a box covers row 1).
  spare_rows = {1, 0};
  // Name, left/top/width/height, caption or text, colours, then the place in the tab order.
  Text1 = &tabbed(add<MultiLineTextBox>("Text1", tui::Rect{0, 4, 77, 17}, "", 6, 0), 0);
  Command1 = &tabbed(add<CommandButton>("Command1", tui::Rect{26, 1, 5, 3}, "CUT", 7), 1);
  Command2 = &tabbed(add<CommandButton>("Command2", tui::Rect{32, 1, 6, 3}, "COPY", 7), 2);
  Command3 = &tabbed(add<CommandButton>("Command3", tui::Rect{39, 1, 7, 3}, "PASTE", 7), 3);
  Command4 = &tabbed(add<CommandButton>("Command4", tui::Rect{57, 1, 19, 3}, "Return to Control", 12), 4);
  Command5 = &tabbed(add<CommandButton>("Command5", tui::Rect{47, 1, 8, 3}, "CANCEL", 7), 5);
  Command6 = &tabbed(add<CommandButton>("Command6", tui::Rect{12, 1, 10, 3}, "RENAME", 3), 6);
  Command7 = &tabbed(add<CommandButton>("Command7", tui::Rect{0, 1, 11, 3}, "SAVE FILE", 3), 7);

  Command1->on_click = [this] { Command1_Click(); };
  Command2->on_click = [this] { Command2_Click(); };
  Command3->on_click = [this] { Command3_Click(); };
  Command4->on_click = [this] { Command4_Click(); };
  Command5->on_click = [this] { Command5_Click(); };
  Command6->on_click = [this] { Command6_Click(); };
  Command7->on_click = [this] { Command7_Click(); };
  Text1->on_change = [this] { note_change(); };
}

os::Status Filexxx::locate(const std::string& name, std::string& path) const {
  if (program_.session.Img_Dir.empty()) {
    if (os::Status start = program_.start_directory_status(); !start.ok()) return start;
  }
  path = program_.image_file_path(name);
  return {};
}

const Filexxx::KnownFile* Filexxx::known(const std::string& path, const std::optional<os::FileId>& id) const {
  const auto by_path = std::find_if(known_files_.begin(), known_files_.end(),
                                    [&](const KnownFile& file) { return file.path == path; });
  if (by_path != known_files_.end()) return &*by_path;
  const auto by_id = std::find_if(known_files_.begin(), known_files_.end(),
                                  [&](const KnownFile& file) { return id && file.stamp.id == *id; });
  return by_id != known_files_.end() ? &*by_id : nullptr;
}

void Filexxx::remember(const std::string& path, const os::FileStamp& stamp) {
  const auto at = std::find_if(known_files_.begin(), known_files_.end(),
                               [&](const KnownFile& file) { return file.path == path; });
  if (at != known_files_.end()) at->stamp = stamp;
  else known_files_.push_back({path, stamp});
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
  std::string bytes;
  if (const os::Status located = locate(caption, path); !located.ok()) {
    warning = "File not read!\r\n" + located.reason;
  } else {
    rescue_of_ = os::join_path(os::absolute_directory(os::parent_directory(path)), os::file_name_of(path));
    rescue_.emplace(rescue_of_);
    tell_of_other_editor(path);
    const os::ReadResult file = os::read_file(path, kLoadReadLimit);
    bytes = file.bytes;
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
      // there but cannot be read must not be replaced by the empty text unasked, and a
      // directory or a device is never replaced at all.
      warning = "File not read!\r\n" + file.status.reason;
      if (file.status.error == EISDIR || file.status.error == EINVAL)
        warning += "\r\nIt is not a file SAVE FILE can replace: RENAME gives another name.";
      else if (os::regular_file_id(path))
        warning += "\r\nSAVE FILE asks before it replaces the file.";
      else
        warning += "\r\nSAVE FILE writes a new file under this name.";
      unread_ = true;
    }
    if (const auto id = os::regular_file_id(path)) {
      remember(path, file.stamp ? *file.stamp : os::FileStamp{.id = *id});
      if (!warning.empty()) partly_loaded_ = id;
    }
  }
  saved_text_ = Text1->text();
  // A killed save in place leaves the whole old text only in its backup, which the next save
  // removes: the user hears of it before that save.
  const std::optional<std::string> backup = path.empty() ? std::nullopt : os::backup_beside(path);
  // The warnings stand over the editor, so the user sees what was kept.
  if (!warning.empty() || backup) app().show(*this);
  if (!warning.empty()) show_warning(app(), warning);
  if (backup) {
    Msg_Proc(app(),
             *backup + " is beside this file.\r\n"
                       "It may hold an older text: a save that did not finish leaves one there.\r\n"
                       "SAVE FILE removes it.",
             tui::kOkOnly, "WARNING");
  }
  if (!rescue_of_.empty() && !unread_) offer_rescues(bytes);
  if (!rescue_of_.empty()) tell_if_nothing_rescues();
}

void Filexxx::Command1_Click() {
  const std::string t = Text1->text();
  const std::size_t s = Text1->sel_start();
  const std::size_t n = Text1->sel_length();
  app().clipboard.set_text(std::string_view(t).substr(s, n));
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
  if (t.size() - n + pasted.size() > tui::kMaxText) {
    app().terminal().beep();
  } else {
    replace_text(splice(t, s, n, pasted));
    Text1->set_sel_start(s);
  }
  Text1->take_focus();
}

void Filexxx::Command4_Click() {
  if (Text1->text() != saved_text_) {
    // Yes, No, Cancel; Cancel (and Esc) the default: the edits are never dropped unasked.
    const int button = ask(app(), "Save changes to " + caption + "?", tui::kYesNoCancel | tui::kDefaultThird, "WARNING");
    if (button != tui::kYes && button != tui::kNo) return;
    if (button == tui::kYes && !save()) return;
  }
  // The text is saved or given up: nothing is left to rescue.
  if (rescue_) rescue_->remove();
  program_.session.Work_File[0] = caption;
  app().unload(*this);
  app().show<Ray1>();
}

void Filexxx::Command5_Click() { Text1->set_text(""); }

void Filexxx::Command6_Click() {
  // An answer of blanks only names nothing: the caption stays, as after an empty answer.
  const std::string name = renamed_caption(tui::input_box(app(), "New Name: ", "File Name"));
  if (!name.empty()) caption = name;
}

void Filexxx::Command7_Click() { save(); }

bool Filexxx::save() {
  std::string path;
  if (const os::Status located = locate(caption, path); !located.ok()) {
    show_warning(app(), write_failure_text(located));
    return false;
  }
  const std::optional<os::FileId> existing = os::regular_file_id(path);
  const KnownFile* seen = known(path, existing);
  const bool in_part = existing && existing == partly_loaded_;
  if (in_part) {
    const char* const what = unread_ ? "The file could not be read!" : "The file was not loaded whole!";
    if (!ask_ok_cancel(app(), std::string(what) + "\r\nReplace it with this text?")) return false;
  } else if (existing && seen) {
    // Another program wrote, replaced or rewrote the file since this editor last saw it; a
    // new stamp on the same bytes (touch, an identical rewrite) changed no text.
    const std::optional<os::FileStamp> now = os::read_file(path, kLoadReadLimit).stamp;
    if (!now || now->size != seen->stamp.size || now->digest != seen->stamp.digest) {
      if (!ask_ok_cancel(app(), "File changed on disk since it was loaded! Overwrite?")) return false;
    }
  } else if (existing) {
    if (!ask_ok_cancel(app(), "File already exists! Overwrite?")) return false;
  }
  os::FileStamp stamp;
  const std::string text = Text1->text();
  const os::Status written = os::replace_file(path, save_bytes(text, Text1->line_end()), quillard(app()).file_ops(), &stamp);
  if (!written.ok()) {
    show_warning(app(), write_failure_text(written));
    return false;
  }
  if (in_part) partly_loaded_.reset();
  remember(path, stamp);
  saved_text_ = text;
  drop_rescues(save_bytes(text, Text1->line_end()));
  return true;
}

}  // namespace qd
