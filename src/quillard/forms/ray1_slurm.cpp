/*
 * Runs one TRACE as a Slurm job and reports on it. The runner may refuse the commands before it
 * submits them; the view then follows the job until it is over or left. The runs of a job that is
 * over give the panel's count, the session's error lines and one warning for the failures.
 */
#include "platform/os/file_service.hpp"
#include "platform/text/number_text.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/forms/settings_save_dialogs.hpp"
#include "quillard/forms/slurm_job.hpp"
#include "quillard/ray.hpp"
#include "quillard/settings/settings.hpp"
#include "quillard/trace/slurm_runner.hpp"

namespace qd {

void Ray1::trace_on_slurm(const std::vector<TraceCommand>& commands, std::span<const std::string> work_files) {
  // The tasks run where a local run would, and the nodes write the images there.
  const std::string work_directory = os::current_directory();
  SlurmRunner runner(program_.settings_path(std::string(kDefFileName)), work_directory,
                     program_.render_place.strips);
  if (const auto refusal = runner.refusal(commands)) return show_warning(app(), *refusal);
  if (const auto refused = runner.submit(commands, work_files)) return show_warning(app(), *refused);

  SlurmJob view(app(), runner);
  if (view.follow() == JobEnd::LeftRunning) {
    // Leaving does not prove that the job goes on: one that was cancelled gets no note.
    if (!runner.cancelled())
      program_.exit_notes.push_back("Slurm job " + runner.job_id() + " goes on; its files are in " +
                                    runner.job_directory());
    app().quit(0);
  }
  const std::vector<TraceRun> runs = runner.runs();
  Tr_Cmplt_Lbl->caption = text::real_to_text(static_cast<float>(runs.size()));
  // Uses the directory the runner was given, not a fresh lookup, so both work from the same place.
  program_.session.error_lines = error_lines(runs, work_directory);
  const std::vector<std::string> not_rendered = runner.not_rendered();
  if (const auto failures = trace_failure_text(runs, tui::kMessageLineWidth, not_rendered))
    show_warning(app(), *failures);
}

}  // namespace qd
