#include <time.h>

#include <algorithm>
#include <chrono>
#include <variant>

#include "quillard/trace/slurm_runner.hpp"
#include "quillard/trace/trace_engine.hpp"
#include "quillard/trace/trace_preview.hpp"

namespace qd {

namespace {

// Display Trace with no window system: once the job is over, each image it rendered in
// the terminal in turn, as after local runs.
KeyAnswer show_images(const std::vector<TraceCommand>& commands, std::span<const std::string> work_files,
                      const std::vector<TraceRun>& runs, timespec submitted, double seconds, TraceOptions options,
                      TracePanel& panel) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < commands.size() && i < work_files.size(); ++i)
    if (std::any_of(runs.begin(), runs.end(),
                    [&](const TraceRun& r) { return r.work_file == work_files[i] && r.succeeded(); }))
      shown.push_back(i);
  KeyAnswer answer = KeyAnswer::Go;
  if (shown.empty()) return answer;
  TracePreview preview(panel.terminal(), options.wait_for_key);
  panel.lend_terminal([&] {
    for (std::size_t n = 0; n < shown.size() && answer == KeyAnswer::Go; ++n) {
      const std::size_t i = shown[n];
      answer = preview.show(work_files[i], commands[i].words, submitted, seconds, n + 1 == shown.size());
    }
  });
  return answer;
}

class SlurmEngine final : public TraceEngine {
 public:
  SlurmEngine(const std::string& def_path, std::string work_directory, int strips)
      : def_path_(def_path), work_directory_(std::move(work_directory)), strips_(strips) {}

  std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const override {
    return SlurmRunner(def_path_, work_directory_, strips_).refusal(commands);
  }

  std::variant<TraceOutcome, std::string> run(const std::vector<TraceCommand>& commands,
                                              std::span<const std::string> work_files, TraceOptions options,
                                              TracePanel& panel) override {
    SlurmRunner job(def_path_, work_directory_, strips_);
    timespec submitted{};
    clock_gettime(CLOCK_REALTIME, &submitted);
    const auto start = std::chrono::steady_clock::now();
    if (const auto refused = job.submit(commands, work_files)) return *refused;
    TraceOutcome outcome;
    if (panel.follow(job) == JobEnd::LeftRunning) {
      outcome.exit = true;
      if (!job.cancelled())
        outcome.note = job.title() + " goes on; its files are in " + job.job_directory();
      return outcome;
    }
    outcome.runs = job.runs();
    outcome.not_run = job.not_rendered();
    panel.count_done(outcome.runs.size());
    if (options.preview) {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (show_images(commands, work_files, outcome.runs, submitted, took.count(), options, panel) == KeyAnswer::Quit)
        outcome.quit = true;
    }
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
