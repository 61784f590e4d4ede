#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quillard/trace/job_directory.hpp"
#include "quillard/trace/povray_setup.hpp"
#include "quillard/trace/row_strips.hpp"
#include "quillard/trace/slurm_protocol.hpp"
#include "quillard/trace/trace_command.hpp"
#include "quillard/trace/trace_engine.hpp"
#include "quillard/trace/trace_runner.hpp"

namespace qd {

// Runs one TRACE on a Slurm cluster as one array job: a task per work file, or per row strip
// of it, each running the words a local run would (in the same directory, with the same
// settings file for POV-Ray), with +WT following the task's CPUs. The files the nodes read and
// write lie in a job directory beside the images. Slurm is driven through its commands
// (sbatch, scontrol, scancel), started with no shell; the cluster is the one they reach
// (SLURM_CONF and the user's SBATCH_* settings apply).
class SlurmRunner final : public RemoteJob {
 public:
  // `def_path`: POVRAY.DEF; `work_directory`: where POV-Ray runs and writes its images (an
  // absolute path); `strips`: how many row strips each scene is cut into (1: none).
  SlurmRunner(const std::string& def_path, std::string work_directory, int strips);
  // A job still running that was not cancelled keeps its directory: its tasks need it, and it
  // outlives the program as any sbatch job outlives the shell that submitted it.
  ~SlurmRunner() override;
  SlurmRunner(const SlurmRunner&) = delete;
  SlurmRunner& operator=(const SlurmRunner&) = delete;

  std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const;

  // Writes the job's files and submits it; the WARNING text, with Slurm's own words, when
  // nothing was submitted (and then nothing is left behind). `work_files` name the commands.
  std::optional<std::string> submit(const std::vector<TraceCommand>& commands, std::span<const std::string> work_files);

  // Asks Slurm how the tasks stand, at most once in kPollInterval (earlier calls return at
  // once), reads each running task's progress from its error file and joins the strips of a
  // scene whose strips are all done. Whether anything shown changed.
  bool follow() override;
  static constexpr std::chrono::milliseconds kPollInterval{1000};

  // Whether every task is over (done, failed or cancelled).
  bool over() const override;
  const std::string& job_id() const { return job_id_; }
  std::string title() const override { return "Slurm job " + job_id_; }
  // One line per work file: its name and its state as Slurm and POV-Ray tell it.
  std::vector<std::string> state_lines() const override;
  // A strip has landed once its task is done, until the strips are joined and removed.
  std::vector<ImageProgress> images() const override;
  // What went wrong when Slurm was last asked (the controller unreachable, ...), if it did.
  std::string trouble() const override { return trouble_.empty() ? trouble_ : "Slurm: " + trouble_; }

  // Cancels the whole job (scancel); the WARNING text when Slurm did not take it.
  std::optional<std::string> cancel() override;
  bool cancelled() const override { return cancel_asked_; }
  // Leaves the job running on its own, with its directory, when the program ends before it.
  void leave_running() override;
  std::string job_directory() const { return directory_ ? directory_->path() : std::string(); }

  // Once over: the work files that ended well or failed, each as a local run would tell it,
  // and the work files that were not rendered (cancelled, or never started).
  std::vector<TraceRun> runs() const;
  std::vector<std::string> not_rendered() const;

 private:
  struct Task {
    std::size_t file = 0;
    std::optional<StripRows> strip;
    std::vector<std::string> words;
    bool threads = true;
    SlurmTask slurm;
    bool seen = false;
    std::optional<int> percent;
  };
  struct WorkFile {
    std::string name;
    std::string image;   // where POV-Ray writes its image, relative to the work directory
    char format = 't';   // the +f letter, in lower case
    std::vector<std::size_t> tasks;
    bool joined = false;
    std::string join_error;
  };
  std::optional<std::string> submit_job(const std::vector<TraceCommand>& commands,
                                        std::span<const std::string> work_files);
  void plan(const std::vector<TraceCommand>& commands, std::span<const std::string> work_files);
  void join(WorkFile& file);
  // Reads the file's strips, joins them and writes its image; why not, else empty.
  std::string write_joined(const WorkFile& file) const;
  std::string state_of(const WorkFile& file) const;
  std::optional<TraceRun> run_of(const WorkFile& file) const;
  std::string strip_file(std::size_t task) const;

  std::optional<std::string> comspec_;
  PovraySetup setup_;
  std::string work_directory_;
  int strips_ = 1;
  std::unique_ptr<JobDirectory> directory_;
  std::string job_id_;
  std::vector<WorkFile> files_;
  std::vector<Task> tasks_;
  std::string trouble_;
  bool cancel_asked_ = false;
  bool lost_ = false;  // Slurm no longer knows the job
  std::optional<std::chrono::steady_clock::time_point> asked_;
};

}  // namespace qd
