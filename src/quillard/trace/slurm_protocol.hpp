#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// One task of a Slurm array job as `scontrol -o show job` tells it.
struct SlurmTask {
  int index = 0;            // ArrayTaskId
  std::string state;        // JobState: PENDING, RUNNING, COMPLETED, FAILED, CANCELLED, ...
  std::string reason;       // Reason: why it waits or why it failed ("None" when neither)
  std::string node;         // NodeList: where it runs or ran ("" while pending)
  int exit_code = 0;        // ExitCode's status part
  int exit_signal = 0;      // ExitCode's signal part
  // Whether Slurm is done with the task, one way or the other.
  bool over() const;
  bool completed() const { return state == "COMPLETED"; }
  bool cancelled() const { return state == "CANCELLED"; }
};

// The tasks of the records of `scontrol -o show job <id>` (one record a line). A record of
// tasks not yet started stands for all of them ("ArrayTaskId=2-5,7%2"), and gives one task
// per index. Records that are not array tasks are left out.
std::vector<SlurmTask> parse_job_records(std::string_view output);

// The job id in `sbatch --parsable`'s answer ("123" or "123;cluster"); none when it holds no
// plain number.
std::optional<std::string> parsable_job_id(std::string_view output);

// The percent of the last "Rendered N of M pixels" in POV-Ray's error output.
std::optional<int> rendered_percent(std::string_view error_output);

// `word` as one word for sh, in single quotes ('\'' for a quote inside), so no character of
// it is interpreted.
std::string shell_word(std::string_view word);

// One array task of the job script: the words it runs, and whether POV-Ray's thread count
// is to follow the CPUs Slurm gave the task (+WT).
struct ScriptTask {
  std::vector<std::string> words;
  bool povray_threads = true;
};

// The job script of one TRACE: task i runs tasks[i].words in place of the shell (exec), with
// POVINI naming `povini` when it is not empty. The words are quoted for sh, so no name or
// option reaches the shell as anything but text.
std::string job_script(std::span<const ScriptTask> tasks, std::string_view povini);

// The words that submit `script` as an array job of `task_count` tasks, run in
// `work_directory`, with each task's output and error in `job_directory`, a name relative to
// the work directory (sbatch reads % in its file names as patterns; this name holds none).
std::vector<std::string> sbatch_words(std::string_view script, std::string_view work_directory,
                                      std::string_view job_directory, std::size_t task_count);

// The task's error file, relative to the work directory, as sbatch_words names it.
std::string task_error_file(std::string_view job_directory, int index);

}  // namespace qd
