/*
 * Holds the message boxes and the write sequence that the forms share for settings files. A write
 * passes through the directory check, the overwrite question and the replacement in that order,
 * and the first that fails or is declined ends it with false.
 */
#include "quillard/forms/settings_save_dialogs.hpp"


#include "platform/os/file_service.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"

namespace qd {

void show_warning(tui::Application& app, std::string_view text) { tui::message_box(app, text, tui::kOkOnly, "WARNING"); }

std::string write_failure_text(const os::Status& status) {
  return "File not written!\r\n" + status.reason;
}

bool write_after_overwrite_question(tui::Application& app, const std::string& path, std::string_view bytes,
                                    std::string_view advice) {
  // The settings files live in the start directory: one that is gone is named as the reason.
  if (const os::Status start = quillard(app).start_directory_status(); !start.ok()) {
    show_warning(app, write_failure_text(start));
    return false;
  }
  // Asked after the directory check, so nobody is asked about overwriting in a directory that is
  // gone.
  if (os::is_ordinary_file(path)) {
    if (!ask_ok_cancel(app, "File already exists! Overwrite?")) return false;
  }
  const os::Status written = os::replace_file(path, bytes, quillard(app).file_ops());
  if (!written.ok()) {
    show_warning(app, write_failure_text(written));
    return false;
  }
  tui::message_box(app, advice, tui::kOkOnly, "ADVICE");
  return true;
}

}  // namespace qd
