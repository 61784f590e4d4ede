#include <time.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>

#include "platform/os/file_service.hpp"
#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"
#include "quillard/settings/settings.hpp"
#include "quillard/trace/trace_preview.hpp"
#include "quillard/trace/trace_runner.hpp"

namespace qd {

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
  const auto count = static_cast<std::size_t>(std::clamp<int>(session.Work_Count, 0, 5));
  const std::span<const std::string> work_files(session.Work_File.data(), count);
  const TracePlan plan = plan_trace(in, work_files);
  if (plan.refusal) return show_warning(app(), *plan.refusal);
  if (plan.commands.empty()) return;
  // POV-Ray runs in the start directory and writes its pictures there.
  if (const os::Status start = program_.start_directory_status(); !start.ok())
    return show_warning(app(), start.reason + "\r\nNothing was traced.");
  if (program_.render_place.slurm) return trace_on_slurm(plan.commands, work_files);

  TraceRunner runner(program_.settings_path(std::string(kDefFileName)));
  if (const auto refusal = runner.refusal(plan.commands)) return show_warning(app(), *refusal);
  if (const auto unwritten = runner.write_settings_file()) return show_warning(app(), *unwritten);

  // Display Trace with no window system: each run's image is shown in the terminal after it.
  std::optional<TracePreview> preview;
  if (in.display_trace == 1 && !in.window_system && runner.direct()) preview.emplace(app().terminal(), in.pause == 1);

  // Ctrl+C stops the whole TRACE, not only the run it reached; a signal from outside that
  // asks the program to end stops it too, and the program then ends. Esc or Ctrl+C at the
  // key wait after an image, or Ctrl+C while the image is drawn, stops it as well.
  std::vector<TraceRun> runs;
  for (std::size_t i = 0; i < plan.commands.size(); ++i) {
    app().hide(*this);
    os::RunOutcome outcome;
    KeyAnswer answer = KeyAnswer::Go;
    app().lend_terminal([&] {
      const TraceCommand& command = plan.commands[i];
      timespec started{};
      clock_gettime(CLOCK_REALTIME, &started);
      const auto start = std::chrono::steady_clock::now();
      outcome = runner.run(command, app().terminal());
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      const bool ended_well = outcome.kind == os::RunOutcome::Kind::Exited && outcome.code == 0;
      if (preview && ended_well && outcome.passed_on == 0)
        answer = preview->show(work_files[i], command.words, started, took.count(), i + 1 == plan.commands.size());
    });
    app().show(*this);
    Tr_Cmplt_Lbl->caption = text::real_to_text(static_cast<float>(i + 1));
    // A signal passed on, or the terminal gone with its window: the next event is the quit.
    if (outcome.passed_on != 0 || answer == KeyAnswer::Quit || app().terminal().hung_up()) return;
    const bool stopped = runner.stopped_by_user(outcome);
    runs.push_back({work_files[i], std::move(outcome), stopped});
    if (stopped || answer == KeyAnswer::Stop) break;
  }
  runner.remove_settings_file();
  program_.session.error_lines = error_lines(runs, os::current_directory());
  const auto not_run = work_files.subspan(runs.size(), plan.commands.size() - runs.size());
  if (const auto failures = trace_failure_text(runs, tui::kMessageLineWidth, not_run)) show_warning(app(), *failures);
}

}  // namespace qd
