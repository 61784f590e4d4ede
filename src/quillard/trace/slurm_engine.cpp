/*
 * Runs a TRACE as a Slurm job and turns how it ended into a TraceOutcome. A SlurmRunner made for
 * the one run submits the job, then either the terminal pictures or the panel follow it until it
 * ends or the user leaves. The results are read from that same runner while it still exists,
 * because failure texts come from files in its job directory.
 */
#include <variant>

#include "quillard/trace/job_pictures.hpp"
#include "quillard/trace/slurm_runner.hpp"
#include "quillard/trace/trace_engine.hpp"

namespace qd {

namespace {

class SlurmEngine final : public TraceEngine {
 public:
  SlurmEngine(const std::string& def_path, std::string work_directory, int strips)
      : def_path_(def_path), work_directory_(std::move(work_directory)), strips_(strips) {}

  std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const override {
    // This runner is only asked and never submits, so its destructor has no job to leave behind.
    return SlurmRunner(def_path_, work_directory_, strips_).refusal(commands);
  }

  std::variant<TraceOutcome, std::string> run(const std::vector<TraceCommand>& commands,
                                              std::span<const std::string> work_files, TraceOptions options,
                                              TracePanel& panel) override {
    // If run() returns while the job goes on, this runner's destructor keeps the job directory.
    SlurmRunner job(def_path_, work_directory_, strips_);
    if (const auto refused = job.submit(commands, work_files)) return *refused;
    TraceOutcome outcome;
    if (options.preview && panel.terminal().tty_fd() >= 0) {
      // Display Trace with no window system: the pictures in the terminal follow the job.
      KeyAnswer answer = KeyAnswer::Go;
      panel.lend_terminal(
          [&] { answer = follow_pictures(job, commands, work_files, panel.terminal(), options.wait_for_key); });
      if (answer == KeyAnswer::Quit) {
        outcome.quit = true;
        return outcome;
      }
    } else if (panel.follow(job) == JobEnd::LeftRunning) {
      outcome.exit = true;
      if (!job.cancelled())
        outcome.note = job.title() + " goes on; its files are in " + job.job_directory();
      return outcome;
    }
    // A work file is in one of these two lists, never in both.
    outcome.runs = job.runs();
    outcome.not_run = job.not_rendered();
    panel.count_done(outcome.runs.size());
    return outcome;
  }

 private:
  std::string def_path_;
  std::string work_directory_;
  int strips_;
};

}  // namespace

std::unique_ptr<TraceEngine> slurm_engine(const std::string& def_path, std::string work_directory, int strips) {
  return std::make_unique<SlurmEngine>(def_path, std::move(work_directory), strips);
}

}  // namespace qd
