/*
 * Keeps the program's shared state and turns file names into paths. Code holding only a
 * tui::Application reaches that state through quillard(). Image paths start from Img_Dir when it
 * is set, otherwise from settings_dir. A question passes from ask_ok_cancel through ask to
 * Msg_Proc, whose float answer ask rounds back to a button number.
 */
#include "quillard/ray.hpp"

#include "platform/os/file_identity.hpp"
#include "platform/os/file_service.hpp"
#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"

namespace qd {

std::optional<int> Session::error_line_in(const std::string& path) const {
  // A file listed twice gives the line of its earliest entry.
  for (const ErrorLine& error : error_lines)
    if (os::same_file(error.path, path)) return error.line;
  return std::nullopt;
}

// start_name_ is built from this->settings_dir because start_dir has already been moved from;
// settings_dir must therefore stay declared before it.
Quillard::Quillard(term::Terminal& terminal, std::string start_dir, const os::FileOps& file_ops)
    : tui::Application(terminal),
      settings_dir(std::move(start_dir)),
      file_ops_(file_ops),
      start_name_(this->settings_dir == "." ? os::current_directory() : this->settings_dir) {}

std::string Quillard::settings_path(const std::string& name) const {
  return settings_dir == "." ? name : os::join_path(settings_dir, name);
}

os::Status Quillard::start_directory_status() const {
  return os::directory_status(settings_dir, start_name_.empty() ? "Start directory" : "Start directory " + start_name_);
}

std::string Quillard::image_directory() const {
  return session.Img_Dir.empty() ? settings_dir : session.Img_Dir;
}

std::string Quillard::image_file_path(const std::string& name) const {
  return session.Img_Dir.empty() ? settings_path(name) : os::join_path(session.Img_Dir, name);
}

// The cast is unchecked, so `app` must really be a Quillard.
Quillard& quillard(tui::Application& app) { return static_cast<Quillard&>(app); }

float Msg_Proc(tui::Application& app, const std::string& message, std::int16_t button_code, const std::string& title) {
  // No caption of the program carries an access key; the box's own keys are drawn in black.
  app.access_key_fg = 0;
  const int answer = tui::message_box(app, message, button_code, title);
  app.access_key_fg = 0;
  return static_cast<float>(answer);
}

int ask(tui::Application& app, const std::string& message, int button_code, const std::string& title) {
  return static_cast<int>(text::round_half_even(Msg_Proc(app, message, static_cast<std::int16_t>(button_code), title)));
}

bool ask_ok_cancel(tui::Application& app, const std::string& message) {
  return ask(app, message, tui::kOkCancel | tui::kDefaultSecond, "WARNING") == tui::kOk;
}

}  // namespace qd
