/*
 * Shows a remote job's state over the panel and polls it until it ends or the user leaves.
 * follow() takes a first look and then runs the form modally; look() asks the runner for news,
 * redraws, and sets the timer that calls it again. The buttons and Ctrl+C act on the same runner.
 * The modal loop ends when leave_ is set or the runner reports the job over.
 */
#include "quillard/forms/job_view.hpp"

#include "platform/tui/application.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"

namespace qd {

using tui::Label;
using tui::Rect;
using tui::tabbed;

namespace {
constexpr std::string_view kHint = "Ctrl+C cancels the job.";
}  // namespace

JobView::JobView(tui::Application& app, RemoteJob& job)
    : tui::Form(app, "Job_View", job.title(), {4, 5, 72, 14}, 1, 15, tui::Border::Fixed),
      runner_(job),
      look_timer_(app, [this] { look(); }) {
  for (std::size_t i = 0; i < File_Lbl.size(); ++i)
    File_Lbl[i] = &tabbed(add<Label>("File_Lbl" + std::to_string(i), Rect{1, 1 + static_cast<int>(i), 68, 1}, "", 1, 15),
                          static_cast<int>(i));
  Note_Lbl = &tabbed(add<Label>("Note_Lbl", Rect{1, 7, 68, 1}, std::string(kHint), 1, 14), 5);
  Cancel_Cmd = &tabbed(add<tui::CommandButton>("Cancel_Cmd", Rect{14, 9, 16, 3}, "Cancel job", 3), 6);
  Exit_Cmd = &tabbed(add<tui::CommandButton>("Exit_Cmd", Rect{40, 9, 12, 3}, "Exit", 3), 7);
  Cancel_Cmd->on_click = [this] { Cancel_Cmd_Click(); };
  Exit_Cmd->on_click = [this] { Exit_Cmd_Click(); };
}

JobEnd JobView::follow() {
  look();
  app().run_modal(*this, [this] { return leave_ || runner_.over(); }, "the job view");
  look_timer_.stop();
  // leave_ is tested first, so a Yes to the exit question also gives LeftRunning although the job
  // was cancelled; a caller that cares asks the runner's cancelled().
  return leave_ ? JobEnd::LeftRunning : JobEnd::Over;
}

void JobView::look() {
  runner_.follow();
  show_state();
  // The wait counts from the end of this look, so a slow answer delays the next look rather than
  // crowding it.
  look_timer_.start_at(app().now_ms() + kJobLookMs);
}

void JobView::show_state() {
  const std::vector<std::string> lines = runner_.state_lines();
  for (std::size_t i = 0; i < File_Lbl.size(); ++i) File_Lbl[i]->caption = i < lines.size() ? lines[i] : "";
  if (!runner_.trouble().empty()) Note_Lbl->caption = runner_.trouble();
  else Note_Lbl->caption = runner_.cancelled() ? "Cancelling the job..." : std::string(kHint);
}

bool JobView::on_key(const term::KeyEvent& key) {
  if (key.key == term::Key::CtrlChar && key.ch == 'c' && !key.mods.alt) {
    Cancel_Cmd_Click();
    return true;
  }
  return false;
}

void JobView::Cancel_Cmd_Click() {
  if (runner_.cancelled()) return;
  if (const auto refused = runner_.cancel()) show_warning(app(), *refused);
  show_state();
}

void JobView::Exit_Cmd_Click() {
  const int answer = tui::message_box(app(),
                                      runner_.title() +
                                          " is still running.\r\nCancel it before leaving? No leaves it running.",
                                      3, "WARNING");
  // A job that ended while the question was open is shown as any job that is over.
  if (answer == tui::kCancel || runner_.over()) return;
  if (answer == tui::kYes) {
    // A refused cancel keeps the view open with leave_ still false, so the user can try again or
    // answer No.
    if (const auto refused = runner_.cancel()) {
      show_warning(app(), *refused);
      return;
    }
  } else {
    runner_.leave_running();
  }
  leave_ = true;
}

}  // namespace qd
