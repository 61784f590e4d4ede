/*
 * Runs a TRACE as one Slurm array job and follows it to the finished images. submit() plans the
 * tasks, writes the script into a job directory and hands it to sbatch; repeated follow() calls
 * ask scontrol for the states and join a scene's strips once all have completed; runs() and
 * not_rendered() then tell the results. A task's place in tasks_ is its array index and also the
 * number in its strip and error file names, so the order of tasks_ must not change after planning.
 * An empty job_id_ means that no job is there to follow or cancel.
 */
#include "quillard/trace/slurm_runner.hpp"

#include <algorithm>
#include <charconv>
#include <variant>

#include "platform/os/command_output.hpp"
#include "platform/os/file_service.hpp"
#include "platform/os/process.hpp"
#include "platform/os/safe_write.hpp"
#include "quillard/trace/image_writer.hpp"
#include "quillard/trace/povray37.hpp"
#include "quillard/trace/trace_preview.hpp"

namespace qd {

namespace {

constexpr std::size_t kErrorTail = 64 * 1024;
// Smaller than the tail read for a failure: it is read for each running task at every poll, and
// only the last progress line counts.
constexpr std::size_t kProgressTail = 4 * 1024;
// A strip's file has the size of the whole image, not just of its own rows.
constexpr std::size_t kStripLimit = std::size_t{1} << 30;
// follow() and cancel() block for as long as the Slurm command takes, at most about this long.
constexpr int kSlurmTimeoutMs = 30000;

// A command's error output as one line for a WARNING: its lines joined, blanks trimmed.
std::string said(const os::CommandOutput& output) {
  // Without an exit status there is only the reason the command did not run to its end.
  if (!output.started || output.status < 0) return output.reason;
  std::string text;
  for (char c : output.err.empty() ? output.out : output.err) {
    if (c == '\n' || c == '\r') {
      if (!text.empty() && text.back() != ' ') text += ' ';
    } else {
      text += c;
    }
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? "exit status " + std::to_string(output.status) : text;
}

// "+h480" after "+h" gives 480; "+h", "+h0" and "+h48x" give none.
std::optional<int> number_after(std::string_view word, std::string_view prefix) {
  if (!word.starts_with(prefix)) return std::nullopt;
  int n = 0;
  const auto [end, error] = std::from_chars(word.data() + prefix.size(), word.data() + word.size(), n);
  if (error != std::errc() || end != word.data() + word.size() || n <= 0) return std::nullopt;
  return n;
}

bool starts_with_either(std::string_view word, std::string_view a, std::string_view b) {
  return word.starts_with(a) || word.starts_with(b);
}

}  // namespace

SlurmRunner::SlurmRunner(const std::string& def_path, std::string work_directory, int strips)
    : comspec_(comspec_of_environment()), setup_(def_path), work_directory_(std::move(work_directory)),
      strips_(std::clamp(strips, 1, 64)) {}

SlurmRunner::~SlurmRunner() {
  // Tasks still running write into the job directory, so it must outlive this object.
  if (!job_id_.empty() && !over() && !cancel_asked_) leave_running();
}

std::optional<std::string> SlurmRunner::refusal(const std::vector<TraceCommand>& commands) const {
  // With COMSPEC the lines go to the interpreter as typed and are not rewritten for 3.7, so there
  // is nothing to check.
  if (comspec_) return std::nullopt;
  return setup_.refusal(commands);
}

// Fills files_ and tasks_ side by side; a file holds the indexes of its tasks. If the first scene
// is cut into 3 strips and the second is not, the first has tasks 0, 1 and 2 and the second has
// task 3. The job directory must exist already, because the strip files are named in it.
void SlurmRunner::plan(const std::vector<TraceCommand>& commands, std::span<const std::string> work_files) {
  for (std::size_t i = 0; i < commands.size() && i < work_files.size(); ++i) {
    WorkFile file;
    file.name = work_files[i];
    file.image = image_file_of(commands[i].words);
    file.format = output_format(commands[i].words);
    std::vector<std::string> words;
    if (comspec_) {
      words = os::comspec_argv(*comspec_, commands[i].line);
    } else {
      words = rewrite_for_povray37(commands[i].words).words;
      // A node has no window system: POV-Ray shows no display there.
      for (std::size_t w = 3; w < words.size(); ++w)
        if (starts_with_either(words[w], "+d", "-d")) {
          words[w] = "-d";
          break;
        }
    }
    // A scene is cut into strips only when POV-Ray renders it whole otherwise.
    std::optional<int> height;
    bool own_rows = false;
    for (const std::string& w : words) {
      // A later height replaces an earlier one.
      if (auto h = number_after(w, "+h")) height = h;
      // Any word starting with +s or +e keeps the scene whole, since the strips' own row options
      // would clash with it.
      own_rows = own_rows || starts_with_either(w, "+sr", "+er") || starts_with_either(w, "+s", "+e");
    }
    // Strips are rendered as PPM and joined, then written in their format by POV-Ray's own
    // rules: only for the lossless formats (PPM, PNG, Targa, BMP), never JPEG or high dynamic
    // range, which no join of rounded samples can equal.
    const bool joinable = file.format == 'p' || encodes_format(file.format);
    // Without a known height there is nothing to divide. 480 rows in 4 strips are 15 blocks,
    // shared as 4, 4, 4 and 3: rows 1-128, 129-256, 257-384 and 385-480.
    const std::vector<StripRows> strips = comspec_ || own_rows || !height || strips_ == 1 || !joinable
                                              ? std::vector<StripRows>{}
                                              : plan_strips(*height, strips_);
    // A plan of one strip, as for an image of up to 32 rows, is rendered directly in its own
    // format and needs no join.
    if (strips.size() <= 1) {
      file.tasks.push_back(tasks_.size());
      tasks_.push_back({i, std::nullopt, std::move(words), !comspec_, {}, false, std::nullopt});
    } else {
      for (const StripRows& rows : strips) {
        file.tasks.push_back(tasks_.size());
        // The words are copied here, not moved, as the next strip needs them too.
        Task task{i, rows, words, true, {}, false, std::nullopt};
        // tasks_.size() is the index this task is about to get, so the join later finds the file
        // under the same number.
        const std::vector<std::string> added = strip_words(rows, file.format, strip_file(tasks_.size()));
        task.words.insert(task.words.end(), added.begin(), added.end());
        tasks_.push_back(std::move(task));
      }
    }
    files_.push_back(std::move(file));
  }
}

std::string SlurmRunner::strip_file(std::size_t task) const {
  // Relative to the work directory, which is where the tasks run; this process puts
  // work_directory_ in front before it opens the file.
  return os::join_path(directory_->name(), "strip-" + std::to_string(task) + ".ppm");
}

std::optional<std::string> SlurmRunner::submit(const std::vector<TraceCommand>& commands,
                                               std::span<const std::string> work_files) {
  // submit_job can give up at several points, so the clearing up is done once, here.
  std::optional<std::string> refused = submit_job(commands, work_files);
  // Nothing of a job that was not submitted stays behind.
  if (refused) {
    directory_.reset();
    files_.clear();
    tasks_.clear();
  }
  return refused;
}

std::optional<std::string> SlurmRunner::submit_job(const std::vector<TraceCommand>& commands,
                                                   std::span<const std::string> work_files) {
  constexpr std::string_view kNothing = "\r\nNothing was traced.";
  // Looked up first, so that a machine without Slurm gets no job directory.
  if (!os::find_on_path("sbatch"))
    return "Slurm's sbatch command is not on PATH: is Slurm's client installed?" + std::string(kNothing);
  directory_ = std::make_unique<JobDirectory>(work_directory_);
  if (!directory_->status().ok())
    return "No job directory beside the images!\r\n" + directory_->status().reason + std::string(kNothing);
  plan(commands, work_files);
  // Stays empty with COMSPEC, and the script then sets no POVINI.
  std::string povini;
  if (!comspec_) {
    povini = directory_->path_of("povray.ini");
    if (const os::Status written = directory_->write("povray.ini", setup_.povini()); !written.ok())
      return "Settings file for POV-Ray not written!\r\n" + written.reason + std::string(kNothing);
  }
  std::vector<ScriptTask> script;
  // The script numbers its cases in this order, which makes case i run tasks_[i].
  for (const Task& task : tasks_) script.push_back({task.words, task.threads});
  if (const os::Status written = directory_->write("job.sh", job_script(script, povini)); !written.ok())
    return "Job script not written!\r\n" + written.reason + std::string(kNothing);

  // sbatch would wait for the whole job with SBATCH_WAIT set (the same as --wait), and the
  // panel would hang on it; the job is followed in the view instead.
  const os::CommandOutput sbatch = os::run_for_output(
      sbatch_words(directory_->path_of("job.sh"), work_directory_, directory_->name(), tasks_.size()), {},
      kSlurmTimeoutMs, std::size_t{1} << 20, {"SBATCH_WAIT"});
  const std::optional<std::string> id = sbatch.succeeded() ? parsable_job_id(sbatch.out) : std::nullopt;
  if (!id) {
    // sbatch submits all of an array or none of it; a job it took but whose id cannot be
    // read would run unfollowed, so it is cancelled.
    return "Slurm did not take the job:\r\n" + said(sbatch) + std::string(kNothing);
  }
  // Set last: from here on the job counts as live, and the destructor may keep its directory.
  job_id_ = *id;
  return std::nullopt;
}

// Returns true when the view has something new to show. Calls that come sooner than kPollInterval
// after the last question return false without asking Slurm, so it may be called often.
bool SlurmRunner::follow() {
  if (job_id_.empty() || over()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (asked_ && now - *asked_ < kPollInterval) return false;
  asked_ = now;
  // Taken before the states change, to be compared with the lines afterwards.
  const std::vector<std::string> before = state_lines();
  const os::CommandOutput shown =
      os::run_for_output({"scontrol", "-o", "show", "job", job_id_}, {}, kSlurmTimeoutMs);
  if (shown.succeeded()) {
    trouble_.clear();
    for (const SlurmTask& s : parse_job_records(shown.out)) {
      // An index outside the plan would write past tasks_.
      if (s.index < 0 || static_cast<std::size_t>(s.index) >= tasks_.size()) continue;
      Task& task = tasks_[static_cast<std::size_t>(s.index)];
      // A task missing from the answer keeps the state it had, so one Slurm has already dropped
      // still counts as ended.
      task.slurm = s;
      task.seen = true;
    }
  } else {
    trouble_ = said(shown);
    // A job Slurm no longer knows is over; its tasks not seen ending are told as lost.
    if (trouble_.find("Invalid job id") != std::string::npos) lost_ = true;
  }
  for (Task& task : tasks_) {
    // The percent is read anew from the error file; a tail without a progress line clears it.
    if (task.slurm.state == "RUNNING" || task.slurm.state == "COMPLETING")
      task.percent = rendered_percent(
          read_file_tail(os::join_path(work_directory_, task_error_file(directory_->name(), task.slurm.index)), kProgressTail));
  }
  for (WorkFile& file : files_) {
    const bool done = std::all_of(file.tasks.begin(), file.tasks.end(), [&](std::size_t t) { return tasks_[t].slurm.completed(); });
    // Each file is joined at most once, as success sets joined and failure sets join_error. It
    // happens in the very call that sees the last strip complete, so once over() is true by the
    // task states, the join has been tried.
    if (done && file.tasks.size() > 1 && !file.joined && file.join_error.empty()) join(file);
  }
  // Trouble is reported at each poll that meets it, even when no state changed.
  return state_lines() != before || !trouble_.empty();
}

void SlurmRunner::join(WorkFile& file) {
  file.join_error = write_joined(file);
  if (!file.join_error.empty()) {
    // The strips are the job's rendering: a join that failed keeps them, with the job
    // directory they are in, for another try.
    directory_->keep();
    return;
  }
  file.joined = true;
  // The strips go only after the joined image is written.
  for (std::size_t t : file.tasks) ::unlink(os::join_path(work_directory_, strip_file(t)).c_str());
}

// Returns an empty text on success, else the reason. The image file is replaced at the very end,
// so an unreadable or misfitting strip leaves whatever was there before untouched.
std::string SlurmRunner::write_joined(const WorkFile& file) const {
  StripJoin join;
  // The tasks were planned from the top row down, the order StripJoin demands. One strip is in
  // memory at a time besides the joined image.
  for (std::size_t t : file.tasks) {
    const std::string path = os::join_path(work_directory_, strip_file(t));
    const os::ReadResult read = os::read_file(path, kStripLimit);
    if (!read.status.ok()) return read.status.reason;
    auto image = read_ppm(read.bytes);
    if (auto* why = std::get_if<std::string>(&image)) return path + ": " + *why;
    // Only files of more than one task get here, and those tasks all have their rows set.
    if (auto why = join.add(std::get<PpmImage>(image), *tasks_[t].strip)) return *why;
  }
  auto joined = join.take();
  if (auto* why = std::get_if<std::string>(&joined)) return *why;
  const PpmImage& whole = std::get<PpmImage>(joined);
  EncodedImage encoded;
  if (file.format == 'p')
    encoded.bytes = ppm_bytes(whole);
  else
    encoded = encode_image(file.format, {whole.width, whole.height, whole.maxval, whole.pixels});
  if (!encoded.ok()) return encoded.error;
  const os::Status written = os::replace_file(os::join_path(work_directory_, file.image), encoded.bytes);
  return written.ok() ? std::string() : written.reason;
}

// True also when nothing was submitted or Slurm no longer knows the job; otherwise each task must
// have been seen in an answer and have ended.
bool SlurmRunner::over() const {
  if (job_id_.empty()) return true;
  if (lost_) return true;
  return std::all_of(tasks_.begin(), tasks_.end(), [](const Task& t) { return t.seen && t.slurm.over(); });
}

// One line for a file from the states of all its tasks. The worst news wins: a failed task, then a
// failed join, then a cancelled task, and only then finished or still going.
std::string SlurmRunner::state_of(const WorkFile& file) const {
  std::size_t done = 0;
  std::vector<std::string> running;
  std::optional<int> percent;
  const Task* ended_badly = nullptr;
  const Task* waiting = nullptr;
  bool cancelled = false;
  for (std::size_t t : file.tasks) {
    const Task& task = tasks_[t];
    const std::string& state = task.slurm.state;
    if (task.slurm.completed()) ++done;
    else if (task.slurm.cancelled()) cancelled = true;
    else if (task.slurm.over() && !ended_badly) ended_badly = &task;
    else if (state == "RUNNING" || state == "COMPLETING" || state == "CONFIGURING") {
      // Several strips may run on one node, which is named once.
      if (std::find(running.begin(), running.end(), task.slurm.node) == running.end()) running.push_back(task.slurm.node);
      // The least advanced running task sets the percent.
      if (task.percent) percent = std::min(percent.value_or(100), *task.percent);
    } else if (!waiting) waiting = &task;
  }
  const bool strips = file.tasks.size() > 1;
  if (ended_badly) return "failed (" + ended_badly->slurm.state + ")";
  if (!file.join_error.empty()) return "failed: strips not joined";
  if (cancelled) return "cancelled";
  if (done == file.tasks.size()) return strips ? "finished, " + std::to_string(done) + " strips joined" : "finished";
  std::string text;
  // Two strips done and two running on different nodes read "2 of 4 strips done, running on
  // n1,n2".
  if (strips) text = std::to_string(done) + " of " + std::to_string(file.tasks.size()) + " strips done";
  if (!running.empty()) {
    std::string nodes;
    for (const std::string& node : running) nodes += (nodes.empty() ? "" : ",") + node;
    if (!text.empty()) text += ", ";
    text += "running on " + nodes;
    if (percent && !strips) text += ", " + std::to_string(*percent) + "%";
  } else if (waiting && !strips) {
    const std::string& reason = waiting->slurm.reason;
    text = waiting->seen ? "pending" : "submitted";
    if (!reason.empty() && reason != "None") text += " (" + reason + ")";
  } else if (waiting) {
    text += ", the rest pending";
  }
  if (cancel_asked_) text += ", cancelling";
  return text;
}

// Also how follow() notices a change, so whatever should redraw the view must show up in these
// lines.
std::vector<std::string> SlurmRunner::state_lines() const {
  std::vector<std::string> lines;
  for (const WorkFile& file : files_) lines.push_back(file.name + "  " + state_of(file));
  return lines;
}

std::vector<ImageProgress> SlurmRunner::images() const {
  std::vector<ImageProgress> images;
  for (const WorkFile& file : files_) {
    ImageProgress image;
    image.image = os::join_path(work_directory_, file.image);
    image.strips = file.tasks.size();
    image.over = std::all_of(file.tasks.begin(), file.tasks.end(), [&](std::size_t t) { return tasks_[t].slurm.over(); });
    // A single task writes the image itself; strips make a whole image only once they are joined.
    image.whole = file.tasks.size() == 1 ? tasks_[file.tasks[0]].slurm.completed() : file.joined;
    // Strip files are offered only until the join, which deletes them.
    if (file.tasks.size() > 1 && !file.joined && file.join_error.empty()) {
      for (std::size_t t : file.tasks)
        if (tasks_[t].slurm.completed())
          image.landed.emplace_back(os::join_path(work_directory_, strip_file(t)), *tasks_[t].strip);
    }
    images.push_back(std::move(image));
  }
  return images;
}

std::optional<std::string> SlurmRunner::cancel() {
  if (job_id_.empty()) return std::nullopt;
  cancel_asked_ = true;
  // Forgetting the last question lifts the wait of kPollInterval.
  asked_.reset();  // the next follow() asks at once
  const os::CommandOutput cancelled = os::run_for_output({"scancel", job_id_}, {}, kSlurmTimeoutMs);
  if (cancelled.succeeded()) return std::nullopt;
  return "Slurm did not cancel job " + job_id_ + ":\r\n" + said(cancelled);
}

void SlurmRunner::leave_running() {
  if (directory_) directory_->keep();
}

// The result of one file, or none when it was not rendered. runs() and not_rendered() both rest on
// this, so a file is always in exactly one of their lists.
std::optional<TraceRun> SlurmRunner::run_of(const WorkFile& file) const {
  using Kind = os::RunOutcome::Kind;
  TraceRun run{file.name, {}, false};
  const Task* failed = nullptr;
  bool all_done = true;
  for (std::size_t t : file.tasks) {
    const Task& task = tasks_[t];
    all_done = all_done && task.slurm.completed();
    // The first failed strip speaks for the scene. A cancelled task is no failure: its file counts
    // as not rendered.
    if (!failed && task.slurm.over() && !task.slurm.completed() && !task.slurm.cancelled()) failed = &task;
  }
  if (failed) {
    const SlurmTask& s = failed->slurm;
    // Read from the job directory, so results must be asked for while this object still holds it.
    std::string tail =
        read_file_tail(os::join_path(work_directory_, task_error_file(directory_->name(), s.index)), kErrorTail);
    // The signal is tested before the exit code. Ends with neither, such as TIMEOUT or NODE_FAIL,
    // get status -1 and a text like "Slurm ended the task: TIMEOUT (TimeLimit)".
    if (s.state == "FAILED" && s.exit_signal != 0) run.outcome = {Kind::Signalled, s.exit_signal, {}, std::move(tail), 0};
    else if (s.state == "FAILED" && s.exit_code != 0) run.outcome = {Kind::Exited, s.exit_code, {}, std::move(tail), 0};
    else {
      const bool reason = !s.reason.empty() && s.reason != "None";
      run.outcome = {Kind::Exited, -1, "Slurm ended the task: " + s.state + (reason ? " (" + s.reason + ")" : ""),
                     std::move(tail), 0};
    }
    return run;
  }
  if (!file.join_error.empty()) {
    // Where the strips are kept comes first: a long reason is cut to the WARNING's lines.
    run.outcome = {Kind::Exited, -1, "strips not joined (kept in " + directory_->name() + "): " + file.join_error, {}, 0};
    return run;
  }
  if (!all_done) return std::nullopt;  // cancelled or never started: not rendered
  run.outcome = {Kind::Exited, 0, {}, {}, 0};
  return run;
}

std::vector<TraceRun> SlurmRunner::runs() const {
  std::vector<TraceRun> runs;
  for (const WorkFile& file : files_)
    if (auto run = run_of(file)) runs.push_back(std::move(*run));
  return runs;
}

std::vector<std::string> SlurmRunner::not_rendered() const {
  std::vector<std::string> names;
  for (const WorkFile& file : files_)
    if (!run_of(file)) names.push_back(file.name);
  return names;
}

}  // namespace qd
