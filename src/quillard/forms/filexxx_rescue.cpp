// The editor's rescue file: the changed text kept on disk within seconds, offered again when
// the file is next loaded, and gone once the text is saved or given up.
#include <cstdlib>
#include <ctime>

#include "platform/os/file_service.hpp"
#include "platform/os/unsaved_copy.hpp"
#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/ray.hpp"

namespace qd {
namespace {

std::string local_time(std::time_t when) {
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::string recovery_question(const std::string& caption, const os::FoundRescue& found) {
  return "Unsaved text of " + caption + " from " + local_time(found.modified) + " was kept in\r\n" + found.path +
         "\r\nRecover it? No keeps it until the next SAVE FILE.";
}

void Filexxx::note_change() {
  if (!rescue_) return;
  // On every key: a count and a time, nothing more.
  const std::uint64_t now = app().now_ms();
  rescue_timer_.start_at(++changes_unkept_ >= kRescueMostChanges ? now : now + kRescueQuietMs);
}

void Filexxx::keep_rescue() {
  changes_unkept_ = 0;
  if (!rescue_) return;
  const std::string text = Text1->text();
  if (text == saved_text_) {
    rescue_->remove();
    return;
  }
  // A failure keeps the last text kept, if any; a quit says what became of the text.
  [[maybe_unused]] const os::Status kept = rescue_->keep(save_bytes(text, Text1->line_end()));
}

void Filexxx::tell_of_other_editor(const std::string& path) {
  for (const os::FoundRescue& found : os::find_rescues(rescue_of_, 0)) {
    if (!found.held) continue;
    const std::string who = found.holder ? "another Quillard (process " + std::to_string(*found.holder) + ")"
                                         : "another Quillard";
    app().show(*this);
    Msg_Proc(app(),
             caption + " is open in " + who + "!\r\n" + path +
                 "\r\nA SAVE FILE here and one there would undo each other's changes.",
             tui::kOkOnly, "WARNING");
    return;
  }
}

void Filexxx::offer_rescues(const std::string& bytes) {
  bool taken = false;
  for (os::FoundRescue& found : os::find_rescues(rescue_of_, kLoadReadLimit)) {
    if (found.held) continue;
    if (found.bytes == bytes) {
      os::remove_rescue(found.path);
      continue;
    }
    found_rescues_.push_back(found.path);
    if (taken) continue;
    app().show(*this);
    if (ask(app(), recovery_question(caption, found), tui::kYesNo, "WARNING") != tui::kYes) continue;
    // Whole, as typed: the load rule's limit would drop lines of a text typed past it.
    Text1->set_text(found.bytes);
    taken = true;
  }
}

void Filexxx::tell_if_nothing_rescues() {
  const os::Status place = os::rescue_place_status(rescue_of_);
  if (place.ok()) return;
  app().show(*this);
  Msg_Proc(app(),
           "Changes to " + caption + " cannot be kept for a crash: no rescue file can be made.\r\n" + place.reason +
               "\r\nSAVE FILE keeps them.",
           tui::kOkOnly, "WARNING");
}

void Filexxx::drop_rescues(const std::string& bytes) {
  rescue_timer_.stop();
  changes_unkept_ = 0;
  if (rescue_) rescue_->remove();
  for (const std::string& path : found_rescues_) {
    // A copy left at a quit has a name another program may have used: it goes only when
    // it holds what was saved.
    const std::string_view name = os::file_name_of(path);
    if (!name.starts_with(".")) {
      const os::ReadResult copy = os::read_file(path, kLoadReadLimit);
      if (!copy.status.ok() || copy.bytes != bytes) continue;
    }
    os::remove_rescue(path);
  }
  found_rescues_.clear();
}

void Filexxx::before_forced_quit(int) {
  const std::string text = Text1->text();
  if (text == saved_text_) {
    if (rescue_) rescue_->remove();
    return;
  }
  const std::string bytes = save_bytes(text, Text1->line_end());
  const std::string path = rescue_of_.empty() ? program_.image_file_path(caption) : rescue_of_;
  const char* const home = std::getenv("HOME");
  // Beside the file; else, when that directory takes no new file, the start directory, then HOME.
  const std::vector<std::string> directories{os::absolute_directory(os::parent_directory(path)),
                                             os::absolute_directory(program_.settings_dir), home ? home : ""};
  const os::UnsavedCopy copy = os::write_unsaved_copy(directories, os::file_name_of(path), bytes);
  if (copy.path) {
    if (rescue_) rescue_->remove();
    program_.exit_notes.push_back("unsaved text written to " + *copy.path);
    return;
  }
  std::string tried;
  for (const std::string& refused : copy.refused) tried += "; " + refused;
  if (rescue_) {
    const os::Status kept = rescue_->keep(bytes);
    if (kept.ok()) {
      program_.exit_notes.push_back("unsaved text kept in " + rescue_->where() + " (the next Edit of " +
                                    std::string(os::file_name_of(path)) + " offers it)");
      return;
    }
    tried += "; " + kept.reason;
  }
  program_.exit_notes.push_back("unsaved text of " + path + " could not be kept anywhere: tried " + tried.substr(2));
}

}  // namespace qd
