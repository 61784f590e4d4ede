#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/terminal/terminal.hpp"
#include "quillard/trace/row_strips.hpp"
#include "quillard/trace/trace_command.hpp"
#include "quillard/trace/trace_runner.hpp"

namespace qd {

// How often a remote job is looked at while the panel follows it; the job itself limits how
// often it asks the cluster.
inline constexpr int kJobLookMs = 250;

// What of one work file's image a remote job has brought back so far.
struct ImageProgress {
  std::string image;  // where the whole image is written
  bool whole = false;  // the image is there (its render done, or its strips joined)
  bool over = false;   // its renders are all over, well or not
  // The strips landed so far, each a partial render in PPM and its rows; empty for a file
  // rendered whole and once the strips are joined.
  std::vector<std::pair<std::string, StripRows>> landed;
  std::size_t strips = 1;
};

// A batch of renders that runs elsewhere (a cluster job), as a view follows it: the panel
// looks at it between keys and clicks, and may cancel it or leave it running.
class RemoteJob {
 public:
  virtual ~RemoteJob() = default;
  // Its name for the user ("Slurm job 123").
  virtual std::string title() const = 0;
  // Looks again at how it stands (rate-limited by the job itself); whether anything changed.
  virtual bool follow() = 0;
  virtual bool over() const = 0;
  // One line per work file: its name and its state.
  virtual std::vector<std::string> state_lines() const = 0;
  // One per work file, as state_lines.
  virtual std::vector<ImageProgress> images() const = 0;
  // What went wrong when it was last looked at, if anything.
  virtual std::string trouble() const = 0;
  // Cancels all of it; the WARNING text when that was refused.
  virtual std::optional<std::string> cancel() = 0;
  virtual bool cancelled() const = 0;
  // Leaves it running when the program ends before it.
  virtual void leave_running() = 0;
};

// How following a remote job ended for the panel.
enum class JobEnd { Over, LeftRunning };

// What a TRACE engine needs of the panel, which it reaches only through this (it knows no
// widget).
class TracePanel {
 public:
  virtual ~TracePanel() = default;
  virtual term::Terminal& terminal() = 0;
  // Runs `work` with the panel hidden and the terminal lent to the programs it starts.
  virtual void lend_terminal(const std::function<void()>& work) = 0;
  // `count` work files are through (the panel's "Trace N Complete.").
  virtual void count_done(std::size_t count) = 0;
  // Shows a view of `job` until it is over, or until the user leaves it running.
  virtual JobEnd follow(RemoteJob& job) = 0;
};

// What TRACE asked for beyond its commands: the image after each run with no window system.
struct TraceOptions {
  bool preview = false;       // Display Trace on and no window system
  bool wait_for_key = false;  // Prompt prior exit
};

// How one TRACE ended: the runs that ended (well or not) and the work files not rendered.
struct TraceOutcome {
  std::vector<TraceRun> runs;
  std::vector<std::string> not_run;
  // A quit signal came or the terminal went: the program's next event is its quit.
  bool quit = false;
  // The user chose to end the program while the TRACE ran (Exit in a job's view).
  bool exit = false;
  // A line for standard error when the program ends (where a job left running keeps its files).
  std::string note;
};

// One way of running a TRACE's commands: here, one after another on the lent terminal, or on
// a cluster as one job the panel follows. A new engine is one more implementation.
class TraceEngine {
 public:
  virtual ~TraceEngine() = default;
  // The WARNING text when these commands cannot run at all; nothing has started then.
  virtual std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const = 0;
  // Runs them, one per work file; the WARNING text when nothing could start.
  virtual std::variant<TraceOutcome, std::string> run(const std::vector<TraceCommand>& commands,
                                                      std::span<const std::string> work_files, TraceOptions options,
                                                      TracePanel& panel) = 0;
};

// Runs `povray` here, on the lent terminal (see TraceRunner).
std::unique_ptr<TraceEngine> local_engine(const std::string& def_path);
// Runs the TRACE as one Slurm array job (see SlurmRunner) in `work_directory`.
std::unique_ptr<TraceEngine> slurm_engine(const std::string& def_path, std::string work_directory, int strips);

}  // namespace qd
