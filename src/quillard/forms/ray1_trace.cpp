/*
 * Turns the panel's state into a trace plan and has an engine carry it out. Tr_Cmd_Click copies
 * the controls into TraceInputs, plans the commands, checks the start directory and the engine,
 * then runs them; a refusal on the way ends the click with a warning. The engine calls back on
 * PanelForTrace for the terminal, the finished count and the view of a remote job. The outcome
 * supplies the session's error lines and the closing warning.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <variant>

#include "platform/os/file_service.hpp"
#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"
#include "quillard/settings/settings.hpp"
#include "quillard/forms/job_view.hpp"
#include "quillard/trace/trace_engine.hpp"
#include "quillard/trace/trace_preview.hpp"

namespace qd {

namespace {

// The panel as a TRACE engine sees it.
class PanelForTrace final : public TracePanel {
 public:
  explicit PanelForTrace(Ray1& panel) : panel_(panel) {}
  term::Terminal& terminal() override { return panel_.app().terminal(); }
  void lend_terminal(const std::function<void()>& work) override {
    // The panel is hidden before the terminal is lent and shown again once the work returns, so it
    // is not on show while the work has the terminal.
    panel_.app().hide(panel_);
    panel_.app().lend_terminal(work);
    panel_.app().show(panel_);
  }
  void count_done(std::size_t count) override {
    panel_.Tr_Cmplt_Lbl->caption = text::real_to_text(static_cast<float>(count));
  }
  // The view is a temporary that lives until its follow() returns, and its timer goes with it.
  JobEnd follow(RemoteJob& job) override { return JobView(panel_.app(), job).follow(); }

 private:
  Ray1& panel_;
};

}  // namespace

void Ray1::Tr_Cmd_Click() {
  TraceInputs in;
  in.file_text = File_Txt->text();
  in.display = Dis_Cmb->text();
  in.palette = Pal_Cmb->text();
  in.resolution = Res_Cmb->text();
  in.format = For_Cmb->text();
  in.quality = Qual_Txt->text();
  in.antialias = Aa_Txt->text();
  in.start_line = St_Line_Txt->text();
  in.end_line = End_Line_Txt->text();
  in.display_trace = Dis_Tr_Chk->value;
  in.verbose = Verb_Chk->value;
  in.pause = Pr_Ex_Chk->value;
  in.early_exit = En_Ex_Chk->value;
  in.continue_trace = Con_Tr_Chk->value;
  in.save_buffer = Buf_Chk->value;
  in.start_end = Start_End_Chk->value;
  in.window_system = window_system_present();

  const auto& session = program_.session;
  // The clamp has to come before the cast: a count of -1 would turn into a huge size, while here
  // it becomes 0, and 7 becomes 5.
  const auto count = static_cast<std::size_t>(std::clamp<int>(session.Work_Count, 0, 5));
  const std::span<const std::string> work_files(session.Work_File.data(), count);
  const TracePlan plan = plan_trace(in, work_files);
  if (plan.refusal) return show_warning(app(), *plan.refusal);
  if (plan.commands.empty()) return;
  // POV-Ray runs in the start directory and writes its pictures there.
  if (const os::Status start = program_.start_directory_status(); !start.ok())
    return show_warning(app(), start.reason + "\r\nNothing was traced.");

  const std::string def_path = program_.settings_path(std::string(kDefFileName));
  const std::unique_ptr<TraceEngine> engine =
      program_.render_place.slurm ? slurm_engine(def_path, os::current_directory(), program_.render_place.strips)
                                  : local_engine(def_path);
  if (const auto refusal = engine->refusal(plan.commands)) return show_warning(app(), *refusal);
  PanelForTrace panel(*this);
  // The first option is true just when Display Trace is checked and no window system is present.
  const TraceOptions options{in.display_trace == 1 && !in.window_system, in.pause == 1};
  auto ran = engine->run(plan.commands, work_files, options, panel);
  if (const auto* unstarted = std::get_if<std::string>(&ran)) return show_warning(app(), *unstarted);
  // This refers into ran, which has to stay alive for as long as outcome is used.
  const TraceOutcome& outcome = std::get<TraceOutcome>(ran);
  if (outcome.quit) return;
  if (outcome.exit) {
    if (!outcome.note.empty()) program_.exit_notes.push_back(outcome.note);
    app().quit(0);
  }
  // The runs ran in the start directory, where POV-Ray names its files from.
  program_.session.error_lines = error_lines(outcome.runs, os::current_directory());
  if (const auto failures = trace_failure_text(outcome.runs, tui::kMessageLineWidth, outcome.not_run))
    show_warning(app(), *failures);
}

}  // namespace qd
